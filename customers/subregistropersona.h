#pragma once
// The partners and corporate-structure windows' common part: persons that are not customers,
// tied to the company customer by a relation of the window's kind, each screened against the
// lists when entered or renamed, and reported as an unusual operation of the customer when
// the blocked-persons list holds them. The rows and the texts are RelacionesPersona's.

#include "customers/subregistrorelacion.h"

#include <QLineEdit>
#include <initializer_list>
#include <utility>

class QLineEdit;
class QPlainTextEdit;

class SubregistroPersona : public SubregistroRelacion
{
    Q_OBJECT

public:
    // Opens, shows modally and hands back in `id` the detail id of the row last shown or
    // saved; true when anything was written.
    bool Muestra(int &id, const QString &claveCliente, const QString &nombreCliente);

    QLineEdit *edNombre, *edApPater, *edApMater;

public slots:
    // With text in the box: the row whose person is the id given at opening.
    void btBuscarClick() override;

protected:
    // `esSocio` tells the partners window (kind 2, role 2) from the corporate structure's
    // (kind 4, role 4).
    SubregistroPersona(const QString &titulo, bool esSocio, QWidget *owner);

    // The record's relation part, and the kind's company mark and RFC as the screening takes them.
    virtual TRCR_Relaciones &relacion() = 0;
    const TRCR_Relaciones &relacion() const { return const_cast<SubregistroPersona *>(this)->relacion(); }
    virtual bool esMoral() const { return false; }
    virtual QString rfc() const { return {}; }
    // The kind's own checks (after the new-row rule); false after the warning.
    virtual bool validaDetalle() = 0;
    // The checks in order, each with its field: the first that fails is shown as a warning
    // and its field takes the focus.
    using Regla = std::pair<bool (*)(QString &), QWidget *>;
    bool aplicaReglas(std::initializer_list<Regla> reglas);
    // The person's columns of the list's current row into the relation part.
    void cargaPersona(db::Dataset &fila);
    // The name inputs, trimmed, into the relation part.
    void leePersona();
    void muestraPersona();
    // An edit of the input group of at most `largo` characters.
    QLineEdit *edit(const char *nombre, int largo);
    // A memo of at most `largo` characters.
    QPlainTextEdit *memo(QWidget *padre, const QString &nombre, int largo);

    QString tabla() const override { return QStringLiteral("tRelCltesPers"); }
    QString campoId() const override { return QStringLiteral("IdRelCltePer"); }
    int idRegistro() const override { return relacion().IdRelCltePer; }
    void ponIdRegistro(int id) override { relacion().IdRelCltePer = id; }
    int cuentaRegistros() const override;
    QVariant valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const override;
    bool validaCampos() override;
    int idDuplicado() override;
    QString mensajeDuplicado() const override;
    bool antesDeEscribir() override;
    void trasEscribir(bool nuevo) override;
    bool reglaBorrado() override { return true; }
    QString confirmacionBorrado() const override;
    // Resets the relation part to the customer and the kind.
    void vaciaRelacion();

    const bool FEsSocio;
    // The name as stored of the row loaded (NombYApellidos), for the rename guard.
    QString FNombreGuardado;
    // Set by the screening when the person is to be reported.
    bool FReporta = false;
};
