#pragma once
// TfrmActividades: the customer's economic activities, one of them principal and copied into
// tCliente.ClaveSector; the occupation "1000" ("No Aplica") stands in when none is left.

#include "customers/subregistro.h"

class QCheckBox;
class QComboBox;

class TfrmActividades : public TfrmSubregistro
{
    Q_OBJECT

public:
    explicit TfrmActividades(QWidget *owner = nullptr);

    // Fills the occupation list and shows the window modally; true when it wrote anything.
    bool MuestraActividades(const QString &valor, const QString &claveCliente, int nivel, const QString &nombreCliente);
    // Fills the occupation list and opens the window's list, without showing it.
    void Prepara(const QString &claveCliente, int nivel, const QString &nombreCliente);
    static ReglasSubregistro::ResultadoPrincipal
    GrabaPrincipal(const ReglasSubregistro::TRCR_ClientePrincipales &cliente);

    const TRCR_Actividad &Registro() const { return FRegistro; }
    // Chooses the occupation of that key in the list; false when it is not there.
    bool EligeSector(const QString &claveSector);

    QCheckBox *chkPrincipal;
    QComboBox *cbActividad;
    QPushButton *btSectores;
    QLineEdit *edDescripcion;

public slots:
    void btSectoresClick();
    // With text in the box: the customer's row of the occupation chosen in the list.
    void btBuscarClick() override;

protected:
    QString tabla() const override { return QStringLiteral("tActividades"); }
    QString campoId() const override { return QStringLiteral("IdActividad"); }
    bool abreLista(Consultas::ConsultaPtr &lista) override;
    QStringList camposLista() const override;
    QStringList encabezadosLista() const override;
    int idRegistro() const override { return FRegistro.IdActividad; }
    void ponIdRegistro(int id) override { FRegistro.IdActividad = id; }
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
    QString mensajeMarcaPrincipal() const override;
    QString mensajeRechazoPrincipal() const override;
    bool inserta() override;
    bool modifica() override;
    bool copiaPrincipal() override;
    bool reglaBorrado() override;
    QString confirmacionBorrado() const override;
    bool borra() override;
    const ReglasSubregistro::TextosAviso &textosAviso() const override;
    QString textoAviso() const override;

private:
    void llenaSectores();

    TRCR_Actividad FRegistro;
};
