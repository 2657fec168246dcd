#pragma once
// UsrRiesgo: the lines of the file of customers that may represent a risk or are politically
// exposed, without widgets. Every field is quoted by TCsv with a quote inside doubled, the
// texts are Windows-1252 and every line ends in CR LF.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

class QIODevice;
class TdmMain;

namespace UsrRiesgo {

// What a customer's line shows, already looked up.
struct DatosCliente
{
    bool personaMoral = false;
    QString apellidoPaterno, apellidoMaterno, nombre;
    bool permiteVtasGde = false; // the occupation permits large operations: a supplier
    QString claveCliente, nacionalidad, paisNacimiento;
    QDate fecUltAct;
    QString nivelRiesgo;
    bool pep = false;
    QString motivo;
    bool matrizAlta = false;
    double puntaje = 0;
    QString actividad, tipoOperaciones;
    QString domicilio, colonia, cp, ciudad, estado, pais;
    QDate fecNac;
    QString rfc, curp, tel, ident, tipoId;
    QDate fechaAlta;
    QString sucursal;
    bool activoEnPeriodo = false;
    QString apPatAdmon, apMatAdmon, nombAdmon;
};

// Line 1 (31 fields).
QByteArray LineaTitulo();
// Line 2: 32 fields in period mode, else the all-customers note in 32 fields.
QByteArray LineaAlcance(bool periodo);
// Line 3 (34 fields).
QByteArray LineaEncabezado();
// One customer (34 fields).
QByteArray LineaCliente(const DatosCliente &c);
// The last line when no customer was written (one field).
QByteArray LineaSinHallazgos();

// Whether the customer is written: ClaveRiesgo above "100" in text order, a risky evaluation
// or a high matrix score.
bool SeEscribe(const QString &claveRiesgo, bool riesgoso, bool matrizAlta);
// Field 30: "MATRIZ" for company 1, else its trade name or "SUCURSAL " and its number.
QString Sucursal(int numEmp, const QString &nomComercial);
// The default file name for the day.
QString NombreArchivo(const QDate &hoy);
// Which customers are examined: all, or those with purchases or sales between the two dates.
struct Alcance
{
    bool periodo = false;
    QDate inicial, final;
};

// The active company's customers but the general public, in key order, read in pages; each is
// screened (EvaluaRiesgoCliente), its matrix evaluated when its occupation does not permit
// large operations, and written when SeEscribe says so. Lines 1 to 3, the customers and, when
// none was written, line 5 go to `destino`. `avance` gets each full name. The number written.
// Throws db::DbError.
int Exporta(TdmMain &dm, QIODevice &destino, const Alcance &alcance, const QDate &hoy,
            const std::function<void(const QString &nombre)> &avance = {});

// The closing information text for the count written.
QString MensajeFinal(int escritos);

} // namespace UsrRiesgo
