#pragma once
// CompsQuin: the rules behind the quarterly report of cash purchases of US dollars (TfrmCompQuin),
// without widgets: the company's values and the opening checks, the quarters and file names, the
// gathering of a quarter into tCompsQuin with the customer checks, the branch pass file and its
// merge, the calls that write the XML file, and the printed list.
//
// Routines that read or write the database throw db::DbError unless they say otherwise.

#include "compliance/reports/trevasso.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>

class TdmMain;

namespace CompsQuin {

// "ENERO-MARZO" ... "OCTUBRE-DICIEMBRE".
const QStringList &Periodos();
// The period's name for quarter 1 to 4 (empty outside).
QString NombrePeriodo(int trimestre);

// ---- company values and the opening ----

struct DatosEmpresa
{
    QString RegistroCC;
    QString ClaveSupervisor = QStringLiteral("01-002"); // as the XML takes it
    QString CodPostSuc;
    double Limite = 0; // LimConsInu of currency 1
};
// "001002" → "01-002"; a value with "-" stays; empty → "01-002".
QString ClaveSupervisor(const QString &stored);
// The entity key of the report: the sector key ("89" when empty), "-", the registration.
QString ClaveEntidad(const QString &claveSector, const QString &registro);

// The opening's checks in order; the notice that closes the window when one fails.
std::optional<QString> RevisaApertura(TdmMain &dm, DatosEmpresa &empresa);

// ---- quarters and files ----

QString NombreXml(const QString &registro, int trimestre, int anio);
QString NombrePaso(const QString &registro, int empresa, int trimestre, int anio);
QString NombreErrores(int empresa, int anio, int trimestre);
// Refuses (with the notice) a quarter still running: true when refused.
bool RechazaActivo(TdmMain &dm, int trimestre, int anio, const QDate &hoy);

// ---- one row of tCompsQuin ----

struct Fila
{
    int Year = 0, Numero = 0, Trimestre = 0, NumEmp = 0, Folio = 0;
    QString Tipo;
    QDate Fecha;
    QTime Hora;
    double Monto = 0, Importe = 0;
    QString Divisa;
    int InstMonet = 0, InstMonLiq = 0;
    QString CodPosSuc;
    bool PersonaMoral = false;
    QString Nombre, ApPaterno, ApMaterno, RazonSoc;
    QDate FecNacCons;
    QString Curp, Rfc, PaisNacim, PaisNacion, CveActiv, eMail, Fiel, NombAdmon, ApPatAdmon, ApMatAdmon;
    bool Extranjero = false, DomicExtran = false;
    QString CveEntFed, CodPosUsr, Ciudad, CveMunic, Estado, CvePais, Colonia, Calle, NumExt, NumInt, CvePaisTel,
        Telefono;
    bool Modifica = false;
    int YearModif = 0, NumeroModif = 0;
    bool VerifOk = false;
};

// The quarter's rows in key order (Year, Numero).
QList<Fila> FilasTrimestre(TdmMain &dm, int trimestre, int anio);
bool HayFilas(TdmMain &dm, int trimestre, int anio);
bool HayErrores(TdmMain &dm, int trimestre, int anio);
// Inserts the rows with the next Numero of their year each, inside the transaction in progress
// (or its own), texts cut to their columns' widths.
void InsertaFilas(TdmMain &dm, QList<Fila> &filas);

// ---- the gathering ----

// The customer data checks of one purchase (TfrmCompQuin.ValidaOperacion): its error rows are
// appended to tTempErrCQuin; true when every rule passed.
bool ValidaOperacion(TdmMain &dm, int numEmp, const QString &claveCliente, int folio, const QString &tipo, int anio);

struct Obtencion
{
    bool hecha = false; // the quarter was gathered (even without rows)
    int filas = 0, errores = 0;
    QString resumen; // the error window's summary when errores > 0
    enum class Foco { Ninguno, Periodo } foco = Foco::Ninguno;
};
// "&Obtener Información del Trimestre...": steps 1 to 14 up to the error window, which the
// caller shows with `resumen`.
Obtencion Obtiene(TdmMain &dm, const DatosEmpresa &empresa, int trimestre, int anio, const QDate &hoy);

// ---- the branch pass file ----

QByteArray EncabezadoPaso();
QByteArray LineaPaso(const Fila &f);
// A line of a pass file; a value that does not read becomes 0 or empty.
Fila LeeLineaPaso(const QByteArray &linea);
// "Generar &Archivo Temporal". `carpeta` is ArchTexto. True when written.
bool GeneraPaso(TdmMain &dm, const DatosEmpresa &empresa, int trimestre, int anio, const QDate &hoy,
                const QString &carpeta, const std::function<void(const QString &)> &abreCarpeta = {});
// "Agregar Información de Sucursal...": the rows added; 0 after a refusal (shown).
int IntegraSucursal(TdmMain &dm, const DatosEmpresa &empresa, int trimestre, int anio, const QDate &hoy,
                    const QString &carpeta);
// Whether `elegido` is the office's own pass file: the same file, or its name in its folder
// whatever the letters' case.
bool EsArchivoPropio(const QString &elegido, const QString &propio);

// ---- the XML file ----

// The calls for the quarter's rows in order (F01 to F10); an empty list gives a file in zeros.
bool EscribeXml(Trevasso &xml, const DatosEmpresa &empresa, const QString &claveSector, int trimestre, int anio,
                const QString &carpeta, const QList<Fila> &filas, int &codigo, QString &texto);
// "&Generar Archivo XML...". `enfoca` tells where the focus goes afterwards.
enum class FocoXml { Ninguno, Exporta, Genera, Periodo, Cerrar };
bool GeneraXml(TdmMain &dm, const DatosEmpresa &empresa, int trimestre, int anio, const QDate &hoy,
               const QString &carpeta, FocoXml &enfoca, const std::function<void(const QString &)> &abreCarpeta = {});

// ---- the printed list ----
// Refusals shown here; true when the report ran.
bool Imprime(TdmMain &dm, int trimestre, int anio, const QString &archivoPdf = {});

// The coloured notices of the window.
void Aviso(const QString &texto, bool rojo = false);
bool Pregunta(const QString &texto, const QString &pregunta, bool siPorOmision,
              const QString &titulo = QStringLiteral("Alerta y Confirmación"));

} // namespace CompsQuin
