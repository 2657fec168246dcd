#pragma once
// ReglasCompQuin: the regulator's rules on the customer data of each purchase of the quarterly
// report of cash purchases of US dollars (TfrmCompQuin.ValidaOperacion). Each failed rule is one
// row of tTempErrCQuin with what is wrong and how to mend it; every rule runs.
//
// Routines that read or write the database throw db::DbError.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TdmMain;

namespace ReglasCompQuin {

// One customer as the rules read it: the record and what its catalogues give.
struct DatosCliente
{
    QString ClaveCliente;
    bool PersonaMoral = false;
    bool Extranjero = false;
    QString Nombre, ApPaterno, ApMaterno;
    // The stored birth or constitution date: empty when none; FecNac is invalid when the text
    // is not a calendar day.
    QString FecNacTexto;
    QDate FecNac;
    QString CURP, RFC, EMail, FIEL;
    QString NombAdmon, ApPatAdmon, ApMatAdmon;
    QString PaisNacimUIF, PaisNacionUIF, ClaveActividad;
    // The address's country (of the city's state) and its UIF key, state and city.
    QString ClavePais, CvePaisUIF, ClaveEntFed, Estado, Ciudad, Lada;
    QString CP, Colonia, Domicilio, NumExt, NumInt, Tel;

    bool Nacional() const { return ClavePais == u"100"; }
};

// The customer `clave` of company `numEmp` with its catalogues; a missing customer gives empty data.
DatosCliente LeeCliente(TdmMain &dm, int numEmp, const QString &clave);

// Empty without Tel; the city's area code before a Tel of at most 9 characters; at most 12.
QString TelefonoCompleto(const DatosCliente &c);

struct Falla
{
    QString Observaciones, Comentarios;
};

// What the rules ask of the catalogues.
struct Catalogos
{
    std::function<bool(const QString &clave)> actividadExiste;
    // False when the postal-code catalogue lacks the code; else its state key.
    std::function<bool(const QString &codigo, QString &claveEstado)> codigoPostal;
};
// The official activities (per-computer tActividades) and the postal codes (BuscaCodigoPostal).
Catalogos CatalogosDe(TdmMain &dm);

// Every failed rule for customer `c` of a report of year `anio`, in the rules' order.
QList<Falla> Valida(const TdmMain &dm, const DatosCliente &c, int anio, const Catalogos &catalogos);

// The operation a failure belongs to.
struct Operacion
{
    int NumEmp = 0;
    QString ClaveCliente;
    int Folio = 0;
    QString Tipo;
};
// Appends one tTempErrCQuin row per failure, numbered after the highest Id, in one transaction.
void GrabaFallas(TdmMain &dm, const Operacion &op, const QList<Falla> &fallas);
// Empties tTempErrCQuin; false when it could not be emptied.
bool VaciaFallas(TdmMain &dm);

} // namespace ReglasCompQuin
