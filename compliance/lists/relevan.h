#pragma once
// Relevan: a list hit written as an alert row of tRelevan.

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

class TdmMain;

namespace Relevan {

// The alert row; a null QVariant leaves its column null.
struct TRCT_Relevan
{
    int NumEmp = 0;
    QString Tipo;
    QDate Fecha;
    QTime Hora;
    int NumeroDivisa = 0;
    double Cantidad = 0;
    QString ClaveEmp;
    QString ClaveCliente;
    QString Observaciones;
    QString Motivo;
    QString TipoRelev;
    QVariant SubTipoRelev;
    bool Sistema = false;
    bool Reportada = false;
    QString TipoOperacion;
    QDate FechaDetec;
    bool EliminXAnt = false;
    bool Es24Horas = false;
};

// Inserts the row with NoRelevan (and Folio) the highest + 1, drawn inside the insert's
// transaction (joining the caller's when there is one) and drawn again when another computer
// took it. Returns the number; throws db::DbError.
int InsertaRelevan(TdmMain &dm, const TRCT_Relevan &relevan);

// A hit of the tax authority's list (code 12) on the customer, or on the related person
// `idPersona` when the key is empty. Returns the alert's number; throws db::DbError.
int RegistraAlertaLista(TdmMain &dm, const QString &claveCliente, int idPersona, const QString &motivo,
                        int codigoLista);

} // namespace Relevan
