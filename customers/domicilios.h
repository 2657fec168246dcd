#pragma once
// TfrmDomicilios: the customer's addresses, one of them principal and copied into tCliente,
// with the assisted entry of Mexican addresses from the official postal-code catalogue.

#include "customers/subregistro.h"

#include <functional>

class QCheckBox;
class QComboBox;

class TfrmDomicilios : public TfrmSubregistro
{
    Q_OBJECT

public:
    explicit TfrmDomicilios(QWidget *owner = nullptr);

    bool MuestraDomicilios(const QString &valor, const QString &claveCliente, int nivel, const QString &nombreCliente);
    // Fills the city list and opens the window's list located on `valor`, without showing it.
    void Prepara(const QString &valor, const QString &claveCliente, int nivel, const QString &nombreCliente);
    static ReglasSubregistro::ResultadoPrincipal
    GrabaPrincipal(const ReglasSubregistro::TRCR_ClientePrincipales &cliente);

    const TRCR_Domicilio &Registro() const { return FRegistro; }
    bool EligeCiudad(const QString &claveCiudad);

    // The postal-code search in select mode: the chosen code and settlement, false when none.
    // The search window by default.
    std::function<bool(QWidget *duenio, QString &codigoPostal, QString &asentamiento)> buscaCodigoPostal;

    QCheckBox *chkPrincipal;
    QLineEdit *edDomicilio, *edNumExt, *edNumInt, *edCP, *edColonia, *edMunicipio, *edDescripcion;
    QPushButton *btSetColCp, *btSelectCPDatos, *btBuscCP, *btCiudades;
    QComboBox *cbCPsMunics, *cbCiudad;

public slots:
    void btSetColCpClick();
    void btSelectCPDatosClick();
    void btBuscCPClick();
    void btCiudadesClick();

protected:
    QString tabla() const override { return QStringLiteral("tDomicilios"); }
    QString campoId() const override { return QStringLiteral("IdDomicilio"); }
    bool abreLista(Consultas::ConsultaPtr &lista) override;
    QStringList camposLista() const override;
    QStringList encabezadosLista() const override;
    QVariant valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const override;
    QString campoLocaliza() const override { return QStringLiteral("Domicilio"); }
    int camposVisibles() const override { return 3; }
    int idRegistro() const override { return FRegistro.IdDomicilio; }
    void ponIdRegistro(int id) override { FRegistro.IdDomicilio = id; }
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
    TrasDuplicado trasDuplicado() const override { return TrasDuplicado::QuitaNuevo; }
    QString mensajeMarcaPrincipal() const override;
    QString mensajeRechazoPrincipal() const override;
    bool limpiaMarcaTrasPrincipal() const override { return false; }
    bool inserta() override;
    bool modifica() override;
    bool copiaPrincipal() override;
    bool reglaBorrado() override;
    QString confirmacionBorrado() const override;
    const ReglasSubregistro::TextosAviso &textosAviso() const override;
    QString textoAviso() const override;
    void aplicaModo() override;

private:
    void llenaCiudades();
    // The settlements of a code of five digits; guarded against the change events it causes.
    void llenaAsentamientos();
    void cambioCP();
    QString cabeza() const;

    TRCR_Domicilio FRegistro;
    bool m_llenando = false;
};
