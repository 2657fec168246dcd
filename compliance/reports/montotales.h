#pragma once
// MontosTotales: the rules behind the quarter's total-amounts window (TfrmMonTot), without
// widgets: the company values the report needs, the file names, the gathering of the totals per
// currency (G rows) and per counterpart institution (C rows) into tTempMonTot with the errors
// in tTempDivNotFound, the branch pass file and its merge at the head office, the calls that
// make the XML file, and the printed list of the local operations.
//
// Routines that read or write the database throw db::DbError unless they say otherwise.

#include "compliance/reports/archivosuif.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Orbanel;
class TdmMain;

namespace MontosTotales {

// A currency counted in the totals: not direct, not of group "1003", neither module nor product.
struct Divisa
{
    int numero = 0;
    QString nombre, simbolo;
};
QList<Divisa> Divisas(TdmMain &dm);

// The sector of the XML: the setting cut to two characters, "89" when empty.
QString Sector(const QString &claveSector);

struct Empresa
{
    QString RegistroCC, ClaveOrgSuperv = QStringLiteral("01-002"), CodigoPostal;
};
// The active company's values, the supervisor's key reshaped as the cash-purchases report does
// (a row that cannot be read leaves them empty, the key its default).
Empresa LeeEmpresa(TdmMain &dm);

// "MT_<registro>_<q>_<year>.DE1" and "Paso_MT_<registro>_<company>_<q>_<year>.CSV".
QString NombreXML(const QString &registro, int trimestre, int anio);
QString NombrePaso(const QString &registro, int empresa, int trimestre, int anio);

// Whether tTempMonTot holds rows of the quarter (any branch).
bool HayFilas(TdmMain &dm, int trimestre, int anio);

// ---- the gathering ----

// Institution kind of a customer: 1 and 2 are counterparts, 0 is none.
int ClaseInstitucion(TdmMain &dm, bool personaMoral, bool permiteVtasGde, const QString &actividad);

enum class Reunion {
    Cancelado,      // the question was answered No
    Ocupado,        // a work table is held by another computer (told)
    SinOperaciones, // no operation in the quarter (told)
    Hecho           // totals written; errors, when any, shown in the error window
};
// "&Obtener Información del Trimestre...": the question, the deletion of the quarter's rows, the
// load of the quarter's operations and the totals, with the progress lines through `progreso`.
// `muestraErrores` shows the error window with its summary text.
Reunion Reune(TdmMain &dm, int trimestre, int anio, const ArchivosUIF::Periodo &periodo,
              const std::function<void(const QString &)> &progreso,
              const std::function<void(const QString &)> &muestraErrores);
// The summary of the error window.
QString TextoErrores();

// ---- the XML ----

struct Generacion
{
    int trimestre = 0, anio = 0;
    QString nombrePeriodo; // "ENERO-MARZO"
    QString carpeta;       // ArchTexto
    QString nombre;        // the XML file's name
    Empresa empresa;
    QString claveSector;
};
// The calls of the quarter's file in their order, then the file itself. False with the code and
// text of the writer when it could not write.
bool LlamaOrbanel(TdmMain &dm, Orbanel &orbanel, const Generacion &g, int &codigo, QString &texto);

enum class ResultadoXML {
    Cancelado, // the person said No (focus: the period when `focoPeriodo`, else the button)
    Fallido,   // the writer refused (told)
    Generado
};
// "&Generar Archivo XML...": the questions, the calls and what follows them. The period must
// already be known not to be active.
ResultadoXML GeneraXML(TdmMain &dm, Orbanel &orbanel, const Generacion &g, bool *focoPeriodo = nullptr,
                       const std::function<void(const QString &)> &abreCarpeta = {});

// ---- the pass file ----

// The 16 header fields.
const QStringList &EncabezadoPaso();
// The quarter's rows in key order as the pass file's lines, each ended by CR LF, after the header.
QByteArray ContenidoPaso(TdmMain &dm, int trimestre, int anio,
                         const std::function<void(const QString &)> &progreso = {});

enum class ResultadoPaso {
    SinFilas,  // no rows in the quarter (told; focus to the gathering)
    Cancelado, // the person said No
    NoCreado,  // the file could not be written (told)
    Generado
};
// "Generar &Archivo Temporal": the questions, the file and the last question.
ResultadoPaso GeneraPaso(TdmMain &dm, const Generacion &g, const QString &nombrePaso,
                         const std::function<void(const QString &)> &progreso = {},
                         const std::function<void(const QString &)> &abreCarpeta = {});

// "Agregar Información de Sucursal...": the file `elegido` (empty when none was picked) merged
// into tTempMonTot; every outcome told. The number of rows added.
int IntegraPaso(TdmMain &dm, int trimestre, int anio, const QString &elegido, const QString &propio);

// ---- printing ----

// "Mostrar / &Imprimir, Info. Local": the quarter's local operations into tTempMovtos, then
// "MonTots.Rpt" (to `archivoPdf` when set). False when nothing was printed.
bool Imprime(TdmMain &dm, const ArchivosUIF::Periodo &periodo, const QString &archivoPdf = {},
             const std::function<void(const QString &)> &progreso = {});

} // namespace MontosTotales
