#pragma once
// The two lists of the invoicing windows: the day's operations that no voucher covers yet (the
// temporary operation table, as the day's loader filled it) and the ones chosen for the voucher
// (the transfer table of this computer). Moving rows between them, finding a folio and the
// totals of the choice live here, so the windows only show them.

#include "core/db/dataset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

class TdmMain;

class ListasFactura
{
public:
    // `tipo` the operations' type ("C", "V" or "I"); `importeRedondeado`: the commissions' lists,
    // whose amount is quantity times rate, brought to 2 decimals in the chosen list.
    ListasFactura(TdmMain &dm, const QString &tipo, bool importeRedondeado);

    void ponTipo(const QString &tipo) { m_tipo = tipo; }
    const QString &tipo() const { return m_tipo; }

    db::Dataset &pendientes() { return *m_pendientes; }
    db::Dataset &seleccionadas() { return *m_seleccionadas; }

    // Opens both: the pending list shows the active company's rows of the type whose
    // FolioComprob is 0 or less.
    void abre();
    void cierra();

    // The current pending row into the chosen list unless it is there already; false then.
    bool agrega();
    // Every pending row, in order.
    void agregaTodas();
    void quita();
    void quitaTodas();
    // Positions the pending list on the active company's operation of the type and folio.
    bool buscaFolio(int folio);

    // The chosen rows in the list's order (company, type, folio), each as column -> value.
    QList<QVariantMap> elegidas();

    // The amount of an operation row (`ImporteCaptura` when not 0, else quantity times rate).
    static double importeDe(const QVariantMap &fila);

private:
    void ponCalculados(db::Dataset &ds, bool redondeado);
    QString nombreCliente(int numEmp, const QString &clave);

    TdmMain &m_dm;
    QString m_tipo;
    bool m_redondeado;
    std::unique_ptr<db::Dataset> m_pendientes, m_seleccionadas;
    QHash<QString, QString> m_nombres;
};
