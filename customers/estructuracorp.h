#pragma once
// TfrmEstructuraCorp: the officers of a company customer's corporate structure, natural
// persons each with the post held.

#include "customers/subregistropersona.h"

#include <QLineEdit>

class TfrmEstructuraCorp : public SubregistroPersona
{
    Q_OBJECT

public:
    explicit TfrmEstructuraCorp(QWidget *owner = nullptr);

    // Shows the customer's officers modally located on `idEstrucCorp` (when above 0); hands
    // back the id of the row last shown or saved. True when anything was written.
    static bool MuestraEstructuraCorp(int &idEstrucCorp, const QString &claveCliente, const QString &nombreCliente,
                                      QWidget *owner = nullptr);

    const TRCR_EstructuraCorp &Registro() const { return FRegistro; }

    QLineEdit *edCargo;
    QPlainTextEdit *Memo1;

protected:
    TRCR_Relaciones &relacion() override { return FRegistro.Relacion; }
    bool validaDetalle() override;
    bool abreLista(Consultas::ConsultaPtr &lista) override;
    QStringList camposLista() const override;
    QStringList encabezadosLista() const override;
    int camposVisibles() const override { return 2; }
    QString campoLocaliza() const override { return QStringLiteral("idEstrucCorp"); }
    void vaciaRegistro() override;
    void cargaFila(db::Dataset &fila) override;
    void muestraRegistro() override;
    void leeEntradas() override;
    QList<QWidget *> entradas() const override;
    QWidget *primeraEntrada() const override { return edNombre; }
    bool inserta() override;
    bool modifica() override;
    bool borra() override;

private:
    TRCR_EstructuraCorp FRegistro;
};
