#pragma once
// TfrmIdentificaciones: the customer's identification documents, one of them principal and
// copied into tCliente; a number and type are unique among all customers of the company, and
// with the central link on a principal document is registered centrally before it is written.

#include "customers/subregistro.h"

class QCheckBox;
class QComboBox;

class TfrmIdentificaciones : public TfrmSubregistro
{
    Q_OBJECT

public:
    explicit TfrmIdentificaciones(QWidget *owner = nullptr);

    bool MuestraIdentificaciones(const QString &valor, const QString &claveCliente, int nivel,
                                 const QString &nombreCliente);
    // Fills the type list and opens the window's list located on `valor`, without showing it.
    void Prepara(const QString &valor, const QString &claveCliente, int nivel, const QString &nombreCliente);
    static ReglasSubregistro::ResultadoPrincipal
    GrabaPrincipal(const ReglasSubregistro::TRCR_ClientePrincipales &cliente);

    const TRCR_Identificacion &Registro() const { return FRegistro; }
    bool EligeTipo(const QString &claveId);

    QCheckBox *chkPrincipal;
    QLineEdit *edIdent;
    QPushButton *btTiposId;
    QComboBox *cboTipoId;
    QLineEdit *edFecha;
    QLineEdit *edDescripcion;

public slots:
    void btTiposIdClick();
    // Leaving the date: it must read as a date and the document must not be expired.
    void edFechaExit();

protected:
    QString tabla() const override { return QStringLiteral("tIdentificaciones"); }
    QString campoId() const override { return QStringLiteral("IdIdentificacion"); }
    bool abreLista(Consultas::ConsultaPtr &lista) override;
    QStringList camposLista() const override;
    QStringList encabezadosLista() const override;
    QString campoLocaliza() const override { return QStringLiteral("Ident"); }
    QVariant valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const override;
    int idRegistro() const override { return FRegistro.IdIdentificacion; }
    void ponIdRegistro(int id) override { FRegistro.IdIdentificacion = id; }
    bool principal() const override { return FRegistro.Principal; }
    void ponPrincipal(bool p) override { FRegistro.Principal = p; }
    void vaciaRegistro() override { FRegistro = {}; }
    void cargaFila(db::Dataset &fila) override;
    void muestraRegistro() override;
    void leeEntradas() override;
    QList<QWidget *> entradas() const override;
    QWidget *primeraEntrada() const override;
    bool validaCampos() override;
    int idDuplicado() override;
    QString mensajeDuplicado() const override;
    TrasDuplicado trasDuplicado() const override { return TrasDuplicado::ConservaModo; }
    QString mensajeMarcaPrincipal() const override;
    QString mensajeRechazoPrincipal() const override;
    bool limpiaMarcaTrasPrincipal() const override { return false; }
    bool antesDeEscribir() override;
    bool inserta() override;
    bool modifica() override;
    bool copiaPrincipal() override;
    bool reglaBorrado() override;
    QString confirmacionBorrado() const override;
    const ReglasSubregistro::TextosAviso &textosAviso() const override;
    QString textoAviso() const override;

private:
    void llenaTipos();
    QString cabeza() const;
    // The date as typed; empty for the blank mask.
    QString textoFecha() const;

    TRCR_Identificacion FRegistro;
};
