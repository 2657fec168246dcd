/*
 * Declares the telephone window as a set of overrides for the sub-record frame to call, all
 * working on one record, FRegistro. Callers have two ways in: MuestraTelefonos on an instance, or
 * the static GrabaPrincipal without one. Registro() shows the record as last loaded, read from the
 * inputs or cleared.
 */
#pragma once
// TfrmTelefonos: the customer's telephones, one of them principal and copied into tCliente.Tel.

#include "customers/subregistro.h"

class QCheckBox;

class TfrmTelefonos : public TfrmSubregistro
{
    Q_OBJECT

public:
    explicit TfrmTelefonos(QWidget *owner = nullptr);

    // Shows the window modally located on the telephone `valor`; true when it wrote anything.
    bool MuestraTelefonos(const QString &valor, const QString &claveCliente, int nivel, const QString &nombreCliente);
    // The customer window's save: no window is shown.
    static ReglasSubregistro::ResultadoPrincipal
    GrabaPrincipal(const ReglasSubregistro::TRCR_ClientePrincipales &cliente);

    // Returns a reference into the window: copy the record if it has to outlast the window or a
    // change of row.
    const TRCR_Telefono &Registro() const { return FRegistro; }

    // Created as children of the input group, which deletes them; the pointers are valid only
    // while the window lives.
    QCheckBox *chkPrincipal;
    QLineEdit *edTel, *edDescripcion;

protected:
    QString tabla() const override { return QStringLiteral("tTelefonos"); }
    QString campoId() const override { return QStringLiteral("IdTelefono"); }
    bool abreLista(Consultas::ConsultaPtr &lista) override;
    QStringList camposLista() const override;
    QStringList encabezadosLista() const override;
    // Rows are located by the telephone text and not by id, hence the string `valor` in
    // MuestraTelefonos.
    QString campoLocaliza() const override { return QStringLiteral("Tel"); }
    int idRegistro() const override { return FRegistro.IdTelefono; }
    void ponIdRegistro(int id) override { FRegistro.IdTelefono = id; }
    bool principal() const override { return FRegistro.Principal; }
    void ponPrincipal(bool p) override { FRegistro.Principal = p; }
    // Replaces the whole record, id and principal mark included, so nothing of the previous row
    // leaks into a new one.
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
    TRCR_Telefono FRegistro;
};
