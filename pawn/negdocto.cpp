/*
 * Window for loans on documents: a grid of the active company's unprocessed loans above a panel
 * that shows one of them or captures a new one. FNuevo is the switch between both modes: while it
 * holds a value, the panel edits it, the print button registers it and the cancel button discards
 * it; when empty, the same buttons reprint or cancel the loan of the current grid row. Actual
 * gives the loan in view in either mode, and MuestraStatus redraws the panel from it. The rules,
 * the writing and the printing belong to Negociacion; the window asks, calls it and reloads the
 * grid.
 */
#include "pawn/negdocto.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "pawn/apoyonegociaciones.h"
#include "pawn/boletaempeno.h"
#include "shell/apoyodialogos.h"
#include "shell/company.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Colours with red in the lowest byte, the reverse of Qt's QRgb: 255 is pure red, and 65535 is red
// plus green, yellow.
const int kBlanco = 16777215, kRojo = 255, kAmarillo = 65535;

QString fechaTexto(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QLineEdit *edit(QWidget *padre, const char *nombre)
{
    // The object name matters beyond styling: ValidaDatos finds the field to focus by the name a
    // validation result carries, so renaming one breaks that jump.
    auto *e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    return e;
}

QLabel *etiqueta(QWidget *padre, const char *nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

} // namespace

TfrmNegDocto::BuscaUsuario &TfrmNegDocto::buscaUsuario()
{
    // One search function for all windows of the class, kept in a function-local static and
    // returned by reference so that other code can install it. While none is installed,
    // btBuscaUsrClick treats the search as having found nobody.
    static BuscaUsuario f;
    return f;
}

TfrmNegDocto::TfrmNegDocto(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNegDocto"));
    setWindowTitle(QStringLiteral("Negociaciones / Prestamos sobre Documento"));
    // The window deletes itself when closed, so it has to be created with new and not used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    // The order matters: creaBotones sets a property on edBuscaUsr, which creaDatos makes, and the
    // layouts below take widgets from all three. The first recarga needs the grid, the panel and
    // the model in place.
    creaRejilla();
    creaDatos();
    creaBotones();
    principal->addWidget(grdNegs, 1);
    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Ir al Folio:"), this));
    barra->addWidget(edBuscaFolio);
    barra->addWidget(btBuscar);
    barra->addWidget(rbBuscNeg);
    barra->addWidget(rbBuscRet);
    barra->addStretch();
    principal->addLayout(barra);
    principal->addWidget(pnDatos);
    principal->addLayout(apoyo::filaBotones({btNuevo, btImprimir, btCancelar, btCambia, btCerrar}));
    cargaBancos();
    recarga();
    TdmMain &dm = *dmMain();
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
}

TfrmNegDocto::~TfrmNegDocto()
{
    // Members are destroyed before child objects, so FNegs goes before the grid and FModelo, which
    // refers to it. Detaching the model here keeps the grid from asking it for rows whose dataset
    // no longer exists.
    grdNegs->setModel(nullptr);
}

void TfrmNegDocto::creaRejilla()
{
    TdmMain &dm = *dmMain();
    grdNegs = ApoyoNegociaciones::Rejilla(this, QStringLiteral("grdNegs"));
    FNegs = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tCheqNeg")));
    // Only loans with Procesado false are listed, so one that Negociacion::Busca finds may have no
    // row here.
    FNegs->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                     db::Filter::eq(QStringLiteral("Procesado"), false));
    // Adds a display column resolved through another table: the fields in campos are matched in
    // order with claves, and resultado is what shows. The customer is matched by company and key
    // together, the type and the bank by a single field.
    const auto busca = [&](const QString &nombre, const QStringList &campos, const QString &tabla,
                           const QStringList &claves, const QString &resultado) {
        db::LookupField l;
        l.name = nombre;
        l.keyFields = campos;
        l.lookupTable = esquema::tabla(tabla);
        l.lookupKeys = claves;
        l.resultField = resultado;
        FNegs->addLookupField(l);
    };
    busca(QStringLiteral("TipoNegTxt"), {QStringLiteral("TipoNeg")}, QStringLiteral("tTipos"), {QStringLiteral("Tipo")},
          QStringLiteral("DescCargAbon"));
    busca(QStringLiteral("IdentYNomb"), {QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")},
          QStringLiteral("tCliente"), {QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")},
          QStringLiteral("Nombre"));
    busca(QStringLiteral("Banco"), {QStringLiteral("NumeroBanco")}, QStringLiteral("tBancos"),
          {QStringLiteral("NumeroBanco")}, QStringLiteral("Banco"));
    FModelo = new db::DatasetModel(*FNegs, this);
    FModelo->setColumns(
        {QStringLiteral("Numero"), QStringLiteral("TipoNegTxt"), QStringLiteral("Fecha"), QStringLiteral("IdentYNomb"),
         QStringLiteral("PrestSolic"), QStringLiteral("PorcComis"), QStringLiteral("DiasPlazo"),
         QStringLiteral("NoDocto"), QStringLiteral("ValorDocto"), QStringLiteral("Banco"), QStringLiteral("FecVenc")},
        {QStringLiteral("Folio"), QStringLiteral("Tipo"), QStringLiteral("Fecha"), QStringLiteral("Usuario"),
         QStringLiteral("Prestamo"), QStringLiteral("% Comis."), QStringLiteral("Plazo"), QStringLiteral("Documento"),
         QStringLiteral("Valor Docto."), QStringLiteral("Banco"), QStringLiteral("Fec. Venc.")});
    grdNegs->setModel(FModelo);
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would hang on the old one and the panel would stop following the grid.
    connect(grdNegs->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { MuestraStatus(); });

    edBuscaFolio = edit(this, "edBuscaFolio");
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    rbBuscNeg = new QRadioButton(QStringLiteral("Busc. &en Negociados"), this);
    rbBuscNeg->setObjectName(QStringLiteral("rbBuscNeg"));
    rbBuscRet = new QRadioButton(QStringLiteral("Busc. en Re&tenidos"), this);
    rbBuscRet->setObjectName(QStringLiteral("rbBuscRet"));
    // An explicit group keeps this pair exclusive on its own, apart from the Negociado and
    // Retenido pair of the panel.
    auto *grupo = new QButtonGroup(this);
    grupo->addButton(rbBuscNeg);
    grupo->addButton(rbBuscRet);
    rbBuscNeg->setChecked(true);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmNegDocto::btBuscarClick);
    // Changing where to search repeats the search at once with the folio already typed.
    connect(rbBuscNeg, &QRadioButton::clicked, this, &TfrmNegDocto::btBuscarClick);
    connect(rbBuscRet, &QRadioButton::clicked, this, &TfrmNegDocto::btBuscarClick);
    edBuscaFolio->installEventFilter(this);
}

void TfrmNegDocto::creaDatos()
{
    pnDatos = new QWidget(this);
    pnDatos->setObjectName(QStringLiteral("pnDatos"));
    auto *g = new QGridLayout(pnDatos);
    txFolio = etiqueta(pnDatos, "txFolio");
    edFecha = edit(pnDatos, "edFecha");
    // The mask only fixes the shape; 99/99/9999 can be typed. The handlers parse the text as
    // dd/MM/yyyy and ignore what is not a real date.
    edFecha->setInputMask(QStringLiteral("99/99/9999;_"));
    btFecha = apoyo::boton(pnDatos, QStringLiteral("..."), QStringLiteral("btFecha"));
    rbNegociado = new QRadioButton(QStringLiteral("&Negociado"), pnDatos);
    rbNegociado->setObjectName(QStringLiteral("rbNegociado"));
    rbRetenido = new QRadioButton(QStringLiteral("&Retenido"), pnDatos);
    rbRetenido->setObjectName(QStringLiteral("rbRetenido"));
    auto *tipos = new QButtonGroup(pnDatos);
    tipos->addButton(rbNegociado);
    tipos->addButton(rbRetenido);
    txStatus = etiqueta(pnDatos, "txStatus");
    g->addWidget(new QLabel(QStringLiteral("Folio:"), pnDatos), 0, 0);
    g->addWidget(txFolio, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Fecha:"), pnDatos), 0, 2);
    g->addWidget(edFecha, 0, 3);
    g->addWidget(btFecha, 0, 4);
    g->addWidget(rbNegociado, 0, 5);
    g->addWidget(rbRetenido, 0, 6);
    g->addWidget(txStatus, 0, 7);

    auto *usuario = new QGroupBox(QStringLiteral("Info. Usuario"), pnDatos);
    auto *gu = new QGridLayout(usuario);
    edBuscaUsr = edit(usuario, "edBuscaUsr");
    btBuscaUsr = apoyo::boton(usuario, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscaUsr"));
    btQuitaUsr = apoyo::boton(usuario, QStringLiteral("X"), QStringLiteral("btQuitaUsr"));
    txNombre = etiqueta(usuario, "txNombre");
    txIdent = etiqueta(usuario, "txIdent");
    txDireccion = etiqueta(usuario, "txDireccion");
    txColonia = etiqueta(usuario, "txColonia");
    txCiudad = etiqueta(usuario, "txCiudad");
    txTelefono = etiqueta(usuario, "txTelefono");
    gu->addWidget(edBuscaUsr, 0, 0);
    gu->addWidget(btBuscaUsr, 0, 1);
    gu->addWidget(btQuitaUsr, 0, 2);
    int fila = 1;
    for (QLabel *l : {txNombre, txIdent, txDireccion, txColonia, txCiudad, txTelefono})
        gu->addWidget(l, fila++, 0, 1, 3);
    g->addWidget(usuario, 1, 0, 6, 4);

    edPrestSolic = edit(pnDatos, "edPrestSolic");
    edDiasPlazo = edit(pnDatos, "edDiasPlazo");
    edPorcComis = edit(pnDatos, "edPorcComis");
    txTipoComis = etiqueta(pnDatos, "txTipoComis");
    txFecVenc = etiqueta(pnDatos, "txFecVenc");
    g->addWidget(new QLabel(QStringLiteral("Prestamo solicitado:"), pnDatos), 1, 4);
    g->addWidget(edPrestSolic, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Días de Plazo:"), pnDatos), 2, 4);
    g->addWidget(edDiasPlazo, 2, 5);
    g->addWidget(new QLabel(QStringLiteral("Porc. de Comisión:"), pnDatos), 3, 4);
    g->addWidget(edPorcComis, 3, 5);
    g->addWidget(txTipoComis, 3, 6);
    g->addWidget(new QLabel(QStringLiteral("Fec. Venc.:"), pnDatos), 4, 4);
    g->addWidget(txFecVenc, 4, 5);

    auto *documento = new QGroupBox(QStringLiteral("Info. Documento"), pnDatos);
    auto *gd = new QGridLayout(documento);
    edNoDocto = edit(documento, "edNoDocto");
    edNoDocto->setMaxLength(30);
    edValorDocto = edit(documento, "edValorDocto");
    cbBancos = new QComboBox(documento);
    cbBancos->setObjectName(QStringLiteral("cbBancos"));
    btBancos = apoyo::boton(documento, QStringLiteral("&Bancos..."), QStringLiteral("btBancos"));
    gd->addWidget(new QLabel(QStringLiteral("Número del Documento:"), documento), 0, 0);
    gd->addWidget(edNoDocto, 0, 1);
    gd->addWidget(new QLabel(QStringLiteral("Valor del Documento:"), documento), 1, 0);
    gd->addWidget(edValorDocto, 1, 1);
    gd->addWidget(cbBancos, 2, 0);
    gd->addWidget(btBancos, 2, 1);
    g->addWidget(documento, 5, 4, 2, 4);

    connect(btBuscaUsr, &QPushButton::clicked, this, &TfrmNegDocto::btBuscaUsrClick);
    // Removes the customer from the loan being captured, and clears the labels with it. Outside a
    // capture it does nothing, so a saved loan cannot lose its customer here.
    connect(btQuitaUsr, &QPushButton::clicked, this, [this] {
        if (!FNuevo)
            return;
        FNuevo->claveCliente.clear();
        muestraCliente({});
    });
    connect(btBancos, &QPushButton::clicked, this, [this] {
        auto *w = new TfrmCompany(this);
        apoyo::muestraModal(w);
        // The list is filled again once the dialog returns, so that banks changed there can be
        // chosen.
        cargaBancos();
    });
    connect(btFecha, &QPushButton::clicked, this, [this] {
        if (!FNuevo || !preguntas.calendario)
            return;
        const QDate escrita = QDate::fromString(edFecha->text(), QStringLiteral("dd/MM/yyyy"));
        // The calendar opens on the typed date, or on today when the text is no valid date.
        // Closing it without a choice leaves the loan's date as it was.
        if (const auto d = preguntas.calendario(escrita.isValid() ? escrita : QDate::currentDate())) {
            FNuevo->fecha = *d;
            edFecha->setText(fechaTexto(*d));
        }
    });
    // The signal is clicked, not toggled, so only the person's action writes the type: setChecked
    // in muestraDatos does not come through here. "D" is negotiated and "R" retained, the same
    // codes the folio search uses.
    connect(rbNegociado, &QRadioButton::clicked, this, [this] {
        if (FNuevo)
            FNuevo->tipoNeg = QStringLiteral("D");
    });
    connect(rbRetenido, &QRadioButton::clicked, this, [this] {
        if (FNuevo)
            FNuevo->tipoNeg = QStringLiteral("R");
    });
    // These four fields are taken when editing ends, not at each key, because each one can change
    // the others and the panel is redrawn after it. The document number affects nothing else, so
    // it is stored as it is typed.
    for (QLineEdit *e : {edPrestSolic, edDiasPlazo, edPorcComis, edValorDocto})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { tomaImportes(e); });
    connect(edNoDocto, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (FNuevo)
            FNuevo->noDocto = t;
    });
    connect(edFecha, &QLineEdit::editingFinished, this, [this] {
        const QDate d = QDate::fromString(edFecha->text(), QStringLiteral("dd/MM/yyyy"));
        if (FNuevo && d.isValid())
            FNuevo->fecha = d; // the due date stays where the term put it
    });
    // This signal also fires when code changes the index, which is why muestraDatos blocks it
    // while showing a loan.
    connect(cbBancos, &QComboBox::currentIndexChanged, this, [this] {
        if (FNuevo)
            FNuevo->numeroBanco = cbBancos->currentData().toInt();
    });
    edBuscaUsr->installEventFilter(this);
    // Enter moves along the capture.
    for (QWidget *w :
         {static_cast<QWidget *>(rbNegociado), static_cast<QWidget *>(rbRetenido), static_cast<QWidget *>(edPrestSolic),
          static_cast<QWidget *>(edDiasPlazo), static_cast<QWidget *>(edPorcComis), static_cast<QWidget *>(edNoDocto),
          static_cast<QWidget *>(edValorDocto), static_cast<QWidget *>(cbBancos), static_cast<QWidget *>(edFecha)})
        w->installEventFilter(this);
}

void TfrmNegDocto::creaBotones()
{
    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btImprimir = apoyo::boton(this, QStringLiteral("&Imprimir"), QStringLiteral("btImprimir"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    // The ampersand gives the button the shortcut Alt+Z.
    btCambia = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambia"));
    // The tag is the highest level number allowed to use the control. MuestraStatus compares the
    // tag of edBuscaUsr with the person's level to open the panel: levels 0 to 2 may capture, 3
    // may not.
    btNuevo->setProperty("tag", 2);
    edBuscaUsr->setProperty("tag", 2);
    btCancelar->setProperty("tag", 2);
    connect(btNuevo, &QPushButton::clicked, this, &TfrmNegDocto::btNuevoClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmNegDocto::btImprimirClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmNegDocto::btCancelarClick);
    connect(btCambia, &QPushButton::clicked, this, &TfrmNegDocto::btCambiaClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmNegDocto::cargaBancos()
{
    ApoyoNegociaciones::LlenaBancos(cbBancos);
}

// Reloads the grid and places it on the loan given by type and number. The dataset is opened on
// the first call only.
void TfrmNegDocto::recarga(const QString &tipoNeg, int numero)
{
    try {
        if (!FNegs->isOpen())
            FNegs->open();
        FModelo->reload();
        // The key goes in the order company, type, number, the same order in which Actual takes it
        // apart.
        int fila = numero > 0 ? FModelo->rowForKey({dmMain()->EmpresaActiva, tipoNeg, numero}) : -1;
        // Without a number, or when the loan is no longer listed, the last row is chosen: with 12
        // rows that is index 11. An empty grid gets no current row.
        if (fila < 0 && FModelo->rowCount() > 0)
            fila = FModelo->rowCount() - 1;
        if (fila >= 0)
            grdNegs->setCurrentIndex(FModelo->index(fila, 0));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tCheqNeg"));
    }
    // Called even after an error, and needed when the current row did not change: the grid then
    // sends no signal and the panel would keep old data.
    MuestraStatus();
}

std::optional<Negociacion::Prestamo> TfrmNegDocto::Actual() const
{
    // The capture wins over the grid, so moving through the rows while capturing does not change
    // what the panel shows or what the buttons act on.
    if (FNuevo)
        return FNuevo;
    const int fila = grdNegs->currentIndex().row();
    if (fila < 0)
        return std::nullopt;
    const QVariantList clave = FModelo->keyAt(fila);
    if (clave.size() < 3)
        return std::nullopt;
    // The loan is read from the database again instead of taken from the grid's row, so status and
    // amounts are as they stand now, not as of the last reload.
    return Negociacion::Lee(*dmMain(), clave.at(1).toString(), clave.at(2).toInt());
}

void TfrmNegDocto::MuestraStatus()
{
    // The search text is dropped at each change of row or mode, so it does not carry over from one
    // loan to the next.
    edBuscaUsr->clear();
    const auto p = Actual();
    // Two conditions together: there is a loan being captured, and the person's level is within
    // the tag. Saved loans are therefore shown but not editable.
    pnDatos->setEnabled(FNuevo.has_value() && dmMain()->NivelEmpActual <= edBuscaUsr->property("tag").toInt());
    if (!p) {
        txStatus->clear();
        return;
    }
    muestraDatos(*p);
}

void TfrmNegDocto::muestraDatos(const Negociacion::Prestamo &p)
{
    // While this is set tomaImportes ignores the fields, so filling them here is not taken as
    // typing and does not start another calculation.
    FCalculando = true;
    txStatus->setText(Negociacion::TextoEstado(p.status));
    // A loan being captured has no number yet and shows a blank folio instead of 0.
    txFolio->setText(p.numero > 0 ? QString::number(p.numero) : QString());
    edFecha->setText(fechaTexto(p.fecha));
    (p.tipoNeg == QLatin1String("D") ? rbNegociado : rbRetenido)->setChecked(true);
    edPrestSolic->setText(apoyo::formatoN(p.prestSolic));
    edDiasPlazo->setText(QString::number(p.diasPlazo));
    edPorcComis->setText(QString::number(p.porcComis, 'f', 2));
    txTipoComis->setText(p.esMensual ? QStringLiteral("mens.") : QStringLiteral("diario"));
    txFecVenc->setText(fechaTexto(p.fecVenc));
    edNoDocto->setText(p.noDocto);
    edValorDocto->setText(apoyo::formatoN(p.valorDocto));
    // Without the block, showing a loan would run the combo's handler and write the selected bank
    // into FNuevo. findData answers -1 for a bank not in the list; max turns that into index 0,
    // and this fallback must not replace the stored number.
    cbBancos->blockSignals(true);
    cbBancos->setCurrentIndex(std::max(0, cbBancos->findData(p.numeroBanco)));
    cbBancos->blockSignals(false);
    muestraCliente(p.claveCliente);
    FCalculando = false;
}

void TfrmNegDocto::muestraCliente(const QString &clave)
{
    // Cleared first, so an empty key, a customer that is not found or a failed read leaves blanks
    // and not the previous customer's data.
    for (QLabel *l : {txNombre, txIdent, txDireccion, txColonia, txCiudad, txTelefono})
        l->clear();
    if (clave.isEmpty())
        return;
    try {
        dmMain()->dbMain().forEach(
            QStringLiteral("SELECT Ident, Nombre, ApellidoPaterno, ApellidoMaterno, Domicilio, NumExt, Colonia, "
                           "Tel, Municipio FROM tCliente WHERE ClaveCliente = ? ORDER BY NumEmp LIMIT 1"),
            {clave},
            [&](const QSqlQuery &q) {
                txIdent->setText(q.value(0).toString().trimmed());
                txNombre->setText(
                    TdmMain::UneNombreCompleto(q.value(1).toString(), q.value(2).toString(), q.value(3).toString()));
                // The outer trim removes the joining space when the street or the number is
                // missing: blank and "12" give "12".
                txDireccion->setText(
                    (q.value(4).toString().trimmed() + u' ' + q.value(5).toString().trimmed()).trimmed());
                txColonia->setText(q.value(6).toString().trimmed());
                txTelefono->setText(q.value(7).toString().trimmed());
                txCiudad->setText(q.value(8).toString().trimmed());
            },
            QStringLiteral("tCliente"));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tCliente"));
    }
}

// Takes one edited amount into the capture, lets Negociacion adjust what depends on it, and
// redraws the whole panel, since the change may reach other fields. A null origin means there is
// nothing to take.
void TfrmNegDocto::tomaImportes(QObject *origen)
{
    if (!FNuevo || FCalculando || !origen)
        return;
    double valor = 0;
    // The cast is unchecked, and any origin not named below is taken for edValorDocto. Callers
    // must pass one of the four amount fields or null.
    const auto *e = static_cast<QLineEdit *>(origen);
    // Text that is not a number counts as 0, and the redraw then shows the result in place of what
    // was typed. A term with decimals is cut, not rounded: 30.9 gives 30 days.
    if (!apoyo::leeNumero(e->text(), valor))
        valor = 0;
    if (origen == edPrestSolic)
        Negociacion::CambiaPrestamo(*FNuevo, valor);
    else if (origen == edDiasPlazo)
        Negociacion::CambiaPlazo(*FNuevo, int(valor), dmMain()->Pref);
    else if (origen == edPorcComis)
        Negociacion::CambiaPorcentaje(*FNuevo, valor);
    else
        Negociacion::CambiaValor(*FNuevo, valor);
    muestraDatos(*FNuevo);
}

void TfrmNegDocto::btNuevoClick()
{
    // A second press during a capture is ignored; otherwise it would throw away what has been
    // typed so far.
    if (FNuevo)
        return;
    TdmMain &dm = *dmMain();
    FNuevo = Negociacion::Nuevo(dm.Pref, dm.ClaveEmpActual, QDate::currentDate());
    FNuevo->numeroBanco = 0;
    MuestraStatus();
    rbNegociado->setFocus();
}

bool TfrmNegDocto::ValidaDatos()
{
    if (!FNuevo)
        return false;
    const auto r = Negociacion::ValidaDatos(*dmMain(), *FNuevo);
    // No result means the data is valid. Otherwise the result carries a text to show and the
    // object name of the field to return to.
    if (!r)
        return true;
    apoyo::advierte(r->texto);
    if (auto *w = findChild<QWidget *>(r->control))
        w->setFocus();
    return false;
}

void TfrmNegDocto::btImprimirClick()
{
    // Registering and reprinting open dialogs, which keep handling events; the button stays off
    // until they end so that a second press cannot start the same loan again. eventFilter sends
    // the focus to btCerrar meanwhile.
    btImprimir->setEnabled(false);
    if (FNuevo) {
        registra();
    } else if (const auto p = Actual(); !p) {
        apoyo::advierte(QStringLiteral("No existen Prestamos para Imprimir."));
    } else if (p->status == Negociacion::Cancelado) {
        apoyo::advierte(QStringLiteral("No es posible imprimir un Prestamo cancelado."));
    } else {
        reimprime(*p);
    }
    btImprimir->setEnabled(true);
}

// Registers the captured loan: validation, confirmation of the cash that leaves, writing, printing
// and journal, in that order. Up to the writing, each way out leaves FNuevo in place, so the
// person can correct it and try again.
void TfrmNegDocto::registra()
{
    if (!ValidaDatos())
        return;
    TdmMain &dm = *dmMain();
    if (!frmConfirma()->MuestraAviso(QStringLiteral("Confirmación"),
                                     QStringLiteral("Se generará una Salida de Caja por ") +
                                         apoyo::formatoM(FNuevo->prestSolic),
                                     QStringLiteral("¿ Es correcto ?"), false, true, kBlanco, kRojo, kAmarillo))
        return;
    frmMensaje()->MuestraMensaje(QStringLiteral("Generando Movimientos..."));
    // Registra works on a copy, so a failure leaves the capture as typed. After success the copy's
    // type and number lead the grid to the new loan.
    Negociacion::Prestamo p = *FNuevo;
    if (Negociacion::Registra(dm, p, QTime::currentTime()) != Negociacion::Resultado::Hecho) {
        frmMensaje()->close();
        apoyo::advierte(BoletaEmpeno::MensajeFalla());
        return;
    }
    // The capture has to end before the reload: while FNuevo holds a value Actual returns it, and
    // ImprimeComprobante would see a loan without a number and print nothing.
    FNuevo.reset();
    recarga(p.tipoNeg, p.numero);
    // The loan is written: printing and the journal come after, and neither undoes it.
    ImprimeComprobante(true);
    // The journal has its own try so that a failure there is shown and the closing steps still
    // run: the progress message goes away and the person is told the cash movement exists.
    try {
        Negociacion::Bitacora(dm, p.tipoNeg, p.numero);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tCheqNeg"));
    }
    frmMensaje()->close();
    apoyo::advierte(QStringLiteral("Se generó correctamente la Salida de Caja."));
}

bool TfrmNegDocto::ImprimeComprobante(bool primeraImpresion)
{
    Q_UNUSED(primeraImpresion);
    TdmMain &dm = *dmMain();
    // Under this setting nothing is sent to the printer and the answer is true. The test comes
    // first, so no loan is read.
    if (dm.Pref.EmpenosArranque == 1) {
        QApplication::beep();
        return true;
    }
    const auto p = Actual();
    // Prints the loan in view, whichever that is: callers have to place the grid first. A number
    // of 0 or less means a loan not yet saved, which has no receipt.
    if (!p || p->numero <= 0)
        return false;
    return Negociacion::ImprimeComprobante(dm, p->tipoNeg, p->numero);
}

void TfrmNegDocto::reimprime(const Negociacion::Prestamo &p)
{
    TdmMain &dm = *dmMain();
    if (!DialogService::actual().confirma(QStringLiteral("El Prestamo con el Folio: ") + QString::number(p.numero) +
                                          QStringLiteral("\r") + QStringLiteral("ya fué impreso,") +
                                          QStringLiteral("\r\r") + QStringLiteral("¿desea volver a imprimirlo?")))
        return;
    // Asked only after the person has confirmed, so a supervisor is not called for nothing. Levels
    // 0 and 1 go on without authorization, and so does everyone while AutorReImp is not 1.
    if (dm.Pref.AutorReImp == 1 && dm.NivelEmpActual > 1) {
        if (!ApoyoNegociaciones::Autoriza(
                preguntas, QStringLiteral("Re-imprimir Operación."), false,
                QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                               "autorizadas a Re-Imprimir Negociaciones.")))
            return;
    }
    ImprimeComprobante(false);
}

void TfrmNegDocto::btCancelarClick()
{
    // During a capture the button only discards it: nothing has been written, so no check,
    // authorization or question is needed, and the panel goes back to the grid's loan.
    if (FNuevo) {
        FNuevo.reset();
        MuestraStatus();
        return;
    }
    const auto p = Actual();
    if (!p)
        return;
    TdmMain &dm = *dmMain();
    try {
        // Three outcomes: no value lets the cancellation go on, a text is shown and stops it, and
        // an empty text stops it silently. This precedes the authorization, so nobody is asked to
        // approve a cancellation that would be refused.
        if (const auto rechazo = Negociacion::RevisaCancelacion(dm, *p)) {
            if (!rechazo->isEmpty())
                apoyo::advierte(*rechazo);
            return;
        }
        // Unlike a reprint, this does not depend on a setting: level 2 and above need
        // authorization for each cancellation.
        if (dm.NivelEmpActual > 1) {
            if (!ApoyoNegociaciones::Autoriza(
                    preguntas, QStringLiteral("Cancelar una Operación."), true,
                    QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                   "autorizadas a Cancelar Operaciones.")))
                return;
        }
        if (!DialogService::actual().confirma(QStringLiteral("¿Está seguro de querer CANCELAR el Prestamo No.: ") +
                                              QString::number(p->numero) + QStringLiteral(" ?") + QStringLiteral("\r") +
                                              QStringLiteral("del Usuario: ") + txNombre->text()))
            return;
        frmMensaje()->MuestraMensaje(QStringLiteral("Cancelando Movimientos..."));
        const auto r = Negociacion::Cancela(dm, p->tipoNeg, p->numero);
        frmMensaje()->close();
        if (r != Negociacion::Resultado::Hecho) {
            apoyo::advierte(BoletaEmpeno::MensajeFalla());
            // Reloads after a failure too, so the panel shows the loan as it now stands in the
            // database before another attempt.
            recarga(p->tipoNeg, p->numero);
            return;
        }
        Negociacion::Bitacora(dm, p->tipoNeg, p->numero);
        recarga(p->tipoNeg, p->numero);
        apoyo::advierte(QStringLiteral("El Prestamo y la Operación en Caja han sido cancelados correctamente."));
    } catch (const db::DbError &e) {
        // The exception may come while the progress message is up; closed here, it does not stay
        // over the error.
        frmMensaje()->close();
        dm.MuestraErrorBD(e, e.table());
    }
}

void TfrmNegDocto::btBuscarClick()
{
    // The type is part of the key: the same folio can exist once as negotiated and once as
    // retained, so the radio button decides which is meant.
    const QString tipo = rbBuscNeg->isChecked() ? QStringLiteral("D") : QStringLiteral("R");
    const auto b = Negociacion::Busca(*dmMain(), edBuscaFolio->text(), tipo);
    if (!b.rechazo.isEmpty()) {
        apoyo::advierte(b.rechazo);
    } else if (b.prestamo) {
        // A loan that exists but is not in the grid gives -1, and the selection stays where it
        // was. During a capture the row moves but the panel keeps the new loan.
        const int fila = FModelo->rowForKey({dmMain()->EmpresaActiva, tipo, b.prestamo->numero});
        if (fila >= 0)
            grdNegs->setCurrentIndex(FModelo->index(fila, 0));
    }
    edBuscaFolio->setFocus();
}

void TfrmNegDocto::btBuscaUsrClick()
{
    if (!FNuevo)
        return;
    // A missing search function and a search closed without a choice both end as an empty key: a
    // beep, and the focus returns to the search box with the customer unchanged.
    const QString clave = buscaUsuario() ? buscaUsuario()(this, edBuscaUsr->text(), 1) : QString();
    if (clave.isEmpty()) {
        QApplication::beep();
        edBuscaUsr->setFocus();
        return;
    }
    FNuevo->claveCliente = clave;
    muestraCliente(clave);
    edPrestSolic->setFocus();
}

void TfrmNegDocto::btCambiaClick()
{
    ApoyoNegociaciones::CambiaPersona(FNuevo.has_value(), preguntas, this);
}

// Makes Enter act as the key that moves through the capture, and as the search key in the two
// search boxes. Other keys and events take the normal path. Answering true consumes the key, so
// Enter does not also press the dialog's default button.
bool TfrmNegDocto::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress || !apoyo::esEnter(evento))
        return QDialog::eventFilter(objeto, evento);
    // A disabled button cannot take the focus, so while btImprimir is off the focus goes to
    // btCerrar instead.
    const auto siguiente = [&](QWidget *w) {
        (w == btImprimir && !btImprimir->isEnabled() ? btCerrar : w)->setFocus();
        return true;
    };
    if (objeto == edBuscaFolio) {
        btBuscarClick();
        return true;
    }
    if (objeto == edBuscaUsr) {
        // An empty box only beeps, so Enter does not open a search without a text; the search
        // button itself has no such limit.
        if (edBuscaUsr->text().trimmed().isEmpty())
            QApplication::beep();
        else
            btBuscaUsrClick();
        return true;
    }
    if (objeto == rbNegociado || objeto == rbRetenido)
        return siguiente(edBuscaUsr);
    // The order of the capture from the loan's amount on. btImprimir closes the list as a
    // destination only: the test for a following entry keeps at(i + 1) in range.
    const QList<QWidget *> orden = {edPrestSolic, edDiasPlazo, edPorcComis, edNoDocto,
                                    edValorDocto, cbBancos,    btImprimir};
    if (const int i = orden.indexOf(static_cast<QWidget *>(objeto)); i >= 0 && i + 1 < orden.size()) {
        // The amount is taken before the focus moves, since the field never sees the consumed
        // Enter. edNoDocto passes null because it is stored as typed and tomaImportes would read
        // it as the document's value; the combo is not a QLineEdit and skips this.
        if (auto *e = qobject_cast<QLineEdit *>(objeto))
            tomaImportes(e == edNoDocto ? nullptr : e);
        return siguiente(orden.at(i + 1));
    }
    if (objeto == edFecha)
        return siguiente(btImprimir);
    return QDialog::eventFilter(objeto, evento);
}
