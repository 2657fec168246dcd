#include "till/ventcaja.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/main.h"
#include "shell/marquesina.h"
#include "shell/mensaje.h"
#include "till/desgdocto.h"
#include "till/documentosventa.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <memory>

namespace {

QPointer<TfrmVentCaja> g_venta;

} // namespace

TfrmVentCaja *frmVentCaja()
{
    return g_venta;
}

TfrmVentCaja::TfrmVentCaja(QWidget *parent) : TfrmCompCaja(TextosOperacion::venta(), parent)
{
    g_venta = this;
    TdmMain &dm = *dmMain();
    // No document data is taken on a sale: the documents sold are the ones bought.
    for (QWidget *w : std::initializer_list<QWidget *>{lbNumDocto, edNumCheque, lbTipoDocto, cbTipoDocto, lbRemitente,
                                                       edRemitente, btBanco, cbBanco, lbCuenta, edCuenta, btInfoDocto})
        w->hide();
    // The pesos received and the change, for every currency.
    for (QWidget *w : std::initializer_list<QWidget *>{lbRecibido, edRecibido, lbCambio, txCambio})
        w->setVisible(dm.Pref.ShowRecepCambCV != 0);
    if (auto *datos = qobject_cast<QGridLayout *>(pnDatos->layout()))
        datos->addWidget(txCotizaciones, datos->rowCount(), 0, 1, datos->columnCount());

    seleccionaDocumentos = [this](int divisa, bool nuevo) {
        TfrmDesgDocto eleccion(this);
        double total = 0;
        eleccion.SeleccionaDocumentos(total, divisa, nuevo);
        return total;
    };
    ponRegresoACompra = [](bool armar) {
        if (TfrmMain *principal = frmMain())
            principal->PonRegresoACompra(armar);
    };
    dialogos.formaPago = [this](int folio, const QString &tipo, const LigaFormaPago &liga) {
        TfrmRelMovto forma(this);
        return forma.RegistraFormaPago(tipo, folio, 1, liga);
    };
    // A choice of documents belongs to the sale it was made for.
    captura.alOlvidar = [&dm] {
        try {
            DocumentosVenta::OlvidaDelUsuario(dm);
        } catch (const db::DbError &e) {
            // Picks kept are related only by a sale whose own choice applied them again.
            qWarning().noquote() << "No se olvidaron los documentos elegidos:" << e.message();
        }
    };
}

TfrmVentCaja::~TfrmVentCaja()
{
    captura.alOlvidar = {};
    if (g_venta == this)
        g_venta = nullptr;
}

void TfrmVentCaja::eligeDocumentos()
{
    db::Dataset &m = captura.movtos();
    const double total = seleccionaDocumentos(int(m.integer(QStringLiteral("NumeroDivisa"))), captura.FNuevoDesgCant);
    if (total > 0) {
        captura.cambiaCantidad(total);
        captura.FNuevoDesgCant = false;
        captura.FDesgCantTomado = true;
    } else {
        // A choice given up is not shown again.
        captura.FNuevoDesgCant = true;
    }
}

void TfrmVentCaja::regresoACompra(bool armar)
{
    if (dmMain()->Pref.TimeRetCompra != 0 && ponRegresoACompra)
        ponRegresoACompra(armar);
}

void TfrmVentCaja::preparaRegistro(RegistraCompra &registro)
{
    db::Dataset &m = captura.movtos();
    // Only the documents of this sale's own choice: a quantity typed by hand takes none.
    if (!m.boolean(QStringLiteral("Pagare")) || !captura.FDesgCantTomado)
        return;
    TdmMain &dm = *dmMain();
    const qint64 divisa = m.integer(QStringLiteral("NumeroDivisa"));
    const QString tipo = textos.tipo;
    registro.documentosVendidos = [&dm, divisa, tipo](GrabaOperacion::Renglon &renglon) {
        auto documentos = std::make_shared<std::vector<DocumentosVenta::Documento>>(DocumentosVenta::Aplicados(dm));
        renglon.enTransaccion = [&dm, documentos, divisa, tipo](int folio) {
            TfrmMensaje *progreso = frmMensaje();
            const auto cierra = qScopeGuard([progreso] { progreso->close(); });
            DocumentosVenta::Relaciona(dm, *documentos, tipo, folio, divisa,
                                       [progreso](const QString &paso) { progreso->PonPaso(paso); });
        };
        renglon.trasConfirmar = [&dm, documentos](int) { DocumentosVenta::Borra(dm, *documentos); };
    };
}
