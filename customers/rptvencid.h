#pragma once
// TfrmRptVencId: the identifications report of a customer or of all of them: every
// identification ("Ident.rpt") or those that expire ("VencIdent.rpt").

#include "customers/reporteclientes.h"

#include <QDate>

class TfrmRptVencId : public VentanaReporteClientes
{
    Q_OBJECT
public:
    explicit TfrmRptVencId(QWidget *parent = nullptr);

    // `mostrar` 1: shown modally for the choice; 0: printed at once for all customers. `todas` 1
    // every identification, 0 the expiring ones.
    void MuestraReporte(int mostrar, int todas);
    void PonTodas(bool todas) { m_todas = todas; }
    // Today for the expiry marks (tests).
    QDate hoy = QDate::currentDate();

protected:
    QString rechazoPublico() const override;
    void imprime(const QString &clave) override;

private:
    bool m_todas = true;
};
