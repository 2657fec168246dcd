#pragma once
// The period reports: profit per purchase and sale, operations per customer, operations of a
// range of days, direct entries and exits with deposits and withdrawals, income and expenses.

#include "dayclose/ventanaperiodo.h"

class QCheckBox;
class QRadioButton;

class TfrmImpRelUtil : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmImpRelUtil(QWidget *parent = nullptr);
    void btImprimirClick();
    QCheckBox *chDiaPorDia;
};

class TfrmRepOpsClte : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmRepOpsClte(QWidget *parent = nullptr);
    void btImprimirClick();
    QRadioButton *rbTodos, *rbUsuario, *rbTotales, *rbPorDia, *rbDetalle;
    QLineEdit *edTipoCambio;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void habilita();
    QList<ReportesDia::Divisa> FDivisas;
    double FLimite = 0;
};

class TfrmRptOpsPeriodo : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmRptOpsPeriodo(QWidget *parent = nullptr);
    void btImprimirClick();
    QCheckBox *chDiaPorDia;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<ReportesDia::Divisa> FDivisas;
};

// The entries and exits (and, as TfrmRptIngEgr, the income and expenses): one builder call per
// currency and calendar day.
class TfrmRepEntSal : public TfrmVentanaPeriodo
{
    Q_OBJECT
public:
    explicit TfrmRepEntSal(QWidget *parent = nullptr);
    void btImprimirClick();
    QCheckBox *chCancelados = nullptr, *chSistema = nullptr, *chDetalle = nullptr;
    // The builder's call; tests wrap it to watch the calls.
    ReportesPeriodo::CargaDia carga;

protected:
    TfrmRepEntSal(QWidget *parent, bool ingresos);
    void showEvent(QShowEvent *event) override;

private:
    bool FIngresos;
    QList<ReportesDia::Divisa> FDivisas;
};

class TfrmRptIngEgr : public TfrmRepEntSal
{
    Q_OBJECT
public:
    explicit TfrmRptIngEgr(QWidget *parent = nullptr) : TfrmRepEntSal(parent, true) {}
};
