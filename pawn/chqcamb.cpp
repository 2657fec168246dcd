/*
 * Runs the window where cheques are exchanged for a commission: browsing, capture, registration,
 * reprint, cancellation and marking as collected. FNuevo decides the mode: while it holds a value
 * the form edits that unsaved exchange, otherwise it shows the grid's current row, which Actual()
 * reads again from the database. MuestraStatus() repaints the form from Actual() after a change of
 * row, mode or person. The rules and writes are CambioCheque's; the handlers here check, ask,
 * write and then reload through recarga(). FVedados remembers which controls the person's level
 * shuts, so that enabling buttons later does not reopen them.
 */
#include "pawn/chqcamb.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "customers/fotoscliente.h"
#include "pawn/apoyoexistencia.h"
#include "pawn/apoyonegociaciones.h"
#include "shell/apoyodialogos.h"
#include "shell/company.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"
#include "shell/recorridocaptura.h"
#include "shell/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Red is in the low byte, the reverse of Qt's own QRgb order, where 255 would be blue.
const int kBlanco = 16777215, kRojo = 255;
// Used both to write the date box and to read it back, so it must agree with the box's input mask,
// 99/99/9999.
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");
const QString kFallaBase =
    QStringLiteral("Se presentó un problema en la base de datos,\rpor favor intentelo mas tarde.");

QLineEdit *edit(QWidget *padre, const char *nombre, int largo = 0)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    // A length of 0 leaves Qt's own limit in place.
    if (largo > 0)
        e->setMaxLength(largo);
    return e;
}

QLabel *etiqueta(QWidget *padre, const char *nombre, const QString &texto = {})
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

QString porcentaje(double p)
{
    return QString::number(p, 'f', 2);
}

void alertaCritica(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Alerta Crítica"), texto, QString(), true, false, kRojo, kBlanco, kRojo);
}

} // namespace

TfrmChqCamb::BuscaUsuario &TfrmChqCamb::buscaUsuario()
{
    // One search function shared by all windows of this class. It is empty until someone assigns
    // it, and btBuscaUsrClick() then behaves as if no customer was found.
    static BuscaUsuario f;
    return f;
}

TfrmChqCamb::TfrmChqCamb(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChqCamb"));
    setWindowTitle(QStringLiteral("Cambio de Cheques con Comisión"));
    setAttribute(Qt::WA_DeleteOnClose);
    // These three create the widgets that the layouts below and creaRecorrido() use. creaBotones()
    // comes after creaDatos() because it also tags the controls inside pnDatos.
    creaRejilla();
    creaDatos();
    creaBotones();
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(grdCambios, 1);
    principal->addLayout(apoyo::barraNavegacion(this, grdCambios, [this] {
        // The navigation bar's callback drops an unfinished capture without asking, and the form
        // goes back to the grid's row.
        FNuevo.reset();
        MuestraStatus();
        btNuevo->setFocus();
    }));
    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Ir al Folio:"), this));
    barra->addWidget(edBuscaFolio);
    barra->addWidget(btBuscar);
    barra->addStretch();
    principal->addLayout(barra);
    principal->addWidget(pnDatos);
    principal->addLayout(
        apoyo::filaBotones({btNuevo, btImprimir, btCancelar, btMarcar, btCancCobro, btCambia, btCerrar}));
    creaRecorrido();

    TdmMain &dm = *dmMain();
    lbRFC->setText((dm.Pref.NombRFC.isEmpty() ? QStringLiteral("R.F.C.") : dm.Pref.NombRFC) + u':');
    cargaTipos();
    cargaBancos();
    recarga();
    // The order matters: the level is applied, recuerdaNivel() notes what it shut, and only then
    // does MuestraStatus() switch buttons with that note at hand.
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    recuerdaNivel();
    MuestraStatus();
}

TfrmChqCamb::~TfrmChqCamb()
{
    // The view lets go of the model before the rows it reads go.
    grdCambios->setModel(nullptr);
}

void TfrmChqCamb::creaRejilla()
{
    TdmMain &dm = *dmMain();
    grdCambios = ApoyoNegociaciones::Rejilla(this, QStringLiteral("grdCambios"));
    FCambios = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tCheqCambio")));
    // Processed exchanges are left out, so one that becomes processed disappears from the grid at
    // the next reload.
    FCambios->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                        db::Filter::eq(QStringLiteral("Procesado"), false));
    CambioCheque::AgregaNombres(dm, *FCambios);
    FModelo = new db::DatasetModel(*FCambios, this);
    FModelo->setColumns(
        {QStringLiteral("Numero"), QStringLiteral("Fecha"), QStringLiteral("ValorDocto"), QStringLiteral("Divisa"),
         QStringLiteral("PorcComis"), QStringLiteral("CantidadPagar"), QStringLiteral("Cliente"),
         QStringLiteral("NoDocto"), QStringLiteral("Banco"), QStringLiteral("Cotizacion")},
        {QStringLiteral("Folio"), QStringLiteral("Fecha"), QStringLiteral("Valor Docto."), QStringLiteral("Documento"),
         QStringLiteral("% Comis."), QStringLiteral("Cant. a Pagar"), QStringLiteral("Usuario"),
         QStringLiteral("No. Docto."), QStringLiteral("Banco"), QStringLiteral("Cotización")});
    grdCambios->setModel(FModelo);
    // Positions in the column list above: ValorDocto, PorcComis and CantidadPagar here, and
    // Cotizacion at 9 below. They must follow any change in that list.
    for (const int columna : {2, 4, 5})
        apoyo::columnaNumerica(grdCambios, columna);
    apoyo::columnaNumerica(grdCambios, 9, 4);
    // Connected after setModel(), which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(grdCambios->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { MuestraStatus(); });

    edBuscaFolio = edit(this, "edBuscaFolio");
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    connect(btBuscar, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btBuscarClick(); }); });
    edBuscaFolio->installEventFilter(this);
}

void TfrmChqCamb::creaDatos()
{
    pnDatos = new QWidget(this);
    pnDatos->setObjectName(QStringLiteral("pnDatos"));
    auto *g = new QGridLayout(pnDatos);
    txFolio = etiqueta(pnDatos, "txFolio");
    txStatus = etiqueta(pnDatos, "txStatus");
    edFecha = edit(pnDatos, "edFecha");
    edFecha->setInputMask(QStringLiteral("99/99/9999;_"));
    btFecha = apoyo::boton(pnDatos, QStringLiteral("..."), QStringLiteral("btFecha"));
    edValorDocto = edit(pnDatos, "edValorDocto");
    cbTipoDocto = new QComboBox(pnDatos);
    cbTipoDocto->setObjectName(QStringLiteral("cbTipoDocto"));
    edPorcComis = edit(pnDatos, "edPorcComis");
    edCantComis = edit(pnDatos, "edCantComis");
    txCantidadPagar = etiqueta(pnDatos, "txCantidadPagar");
    QFont grande = txCantidadPagar->font();
    grande.setPointSize(20);
    grande.setBold(true);
    txCantidadPagar->setFont(grande);
    edNoDocto = edit(pnDatos, "edNoDocto", 35);
    cbBancos = new QComboBox(pnDatos);
    cbBancos->setObjectName(QStringLiteral("cbBancos"));
    btBancos = apoyo::boton(pnDatos, QStringLiteral("B&ancos..."), QStringLiteral("btBancos"));
    edBeneficiario = edit(pnDatos, "edBeneficiario", 100);

    g->addWidget(new QLabel(QStringLiteral("Folio:"), pnDatos), 0, 0);
    g->addWidget(txFolio, 0, 1);
    g->addWidget(txStatus, 0, 2, 1, 2);
    const QList<std::pair<const char *, QWidget *>> filas{{"Fecha:", edFecha},
                                                          {"Valor del Cheque:", edValorDocto},
                                                          {"Tipo Docto.:", cbTipoDocto},
                                                          {"Porc. Comisión:", edPorcComis},
                                                          {"Cant. Comisión:", edCantComis},
                                                          {"Cantidad a Pagar:", txCantidadPagar},
                                                          {"No. del Documento:", edNoDocto},
                                                          {"Beneficiario:", edBeneficiario}};
    int fila = 1;
    for (const auto &[texto, control] : filas) {
        auto *l = new QLabel(QString::fromUtf8(texto), pnDatos);
        // The two-letter prefix is replaced, so edFecha gets lbFecha and txCantidadPagar gets
        // lbCantidadPagar. creaRecorrido() finds the captions by this name.
        l->setObjectName(QStringLiteral("lb") + control->objectName().mid(2));
        l->setBuddy(control);
        g->addWidget(l, fila, 0);
        // The date box takes one column instead of three, to leave room for its calendar button
        // beside it.
        g->addWidget(control, fila, 1, 1, control == edFecha ? 1 : 3);
        if (control == edFecha)
            g->addWidget(btFecha, fila, 2);
        ++fila;
    }
    g->addWidget(cbBancos, fila, 1, 1, 2);
    g->addWidget(btBancos, fila, 3);

    auto *usuario = new QGroupBox(QStringLiteral("Información del Usuario (Dueño de la Cuenta)"), pnDatos);
    auto *gu = new QGridLayout(usuario);
    edBuscaUsr = edit(usuario, "edBuscaUsr");
    btBuscaUsr = apoyo::boton(usuario, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscaUsr"));
    btQuitaUsr = apoyo::boton(usuario, QStringLiteral("X"), QStringLiteral("btQuitaUsr"));
    // Named after edBuscaUsr by the same rule as the other captions, so that creaRecorrido() finds
    // it too.
    auto *lbBusca = etiqueta(usuario, "lbBuscaUsr", QStringLiteral(">"));
    gu->addWidget(lbBusca, 0, 0);
    gu->addWidget(edBuscaUsr, 0, 1);
    gu->addWidget(btBuscaUsr, 0, 2);
    gu->addWidget(btQuitaUsr, 0, 3);
    txNombre = etiqueta(usuario, "txNombre");
    txIdent = etiqueta(usuario, "txIdent");
    txDireccion = etiqueta(usuario, "txDireccion");
    txColonia = etiqueta(usuario, "txColonia");
    txCiudad = etiqueta(usuario, "txCiudad");
    txTelefono = etiqueta(usuario, "txTelefono");
    lbRFC = etiqueta(usuario, "lbRFC");
    txRFC = etiqueta(usuario, "txRFC");
    int linea = 1;
    for (QLabel *l : {txNombre, txIdent, txDireccion, txColonia, txCiudad, txTelefono})
        gu->addWidget(l, linea++, 0, 1, 3);
    gu->addWidget(lbRFC, linea, 0);
    gu->addWidget(txRFC, linea, 1, 1, 2);
    imgFoto = etiqueta(usuario, "imgFoto");
    imgFirma = etiqueta(usuario, "imgFirma");
    for (QLabel *img : {imgFoto, imgFirma}) {
        img->setFixedSize(96, 96);
        img->setScaledContents(true);
        img->setFrameShape(QFrame::Box);
    }
    // The six customer lines fill rows 1 to 6, so the photo takes rows 1 to 3 of the last column
    // and the signature rows 4 to 6.
    gu->addWidget(imgFoto, 1, 3, 3, 1);
    gu->addWidget(imgFirma, 4, 3, 3, 1);
    // The eight entries of filas leave fila at 9, the row of the banks, so the customer box spans
    // 10 rows, 0 to 9.
    g->addWidget(usuario, 0, 4, fila + 1, 1);
    g->setColumnStretch(4, 1);

    connect(btBuscaUsr, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btBuscaUsrClick(); }); });
    connect(btQuitaUsr, &QPushButton::clicked, this, &TfrmChqCamb::btQuitaUsrClick);
    connect(btBancos, &QPushButton::clicked, this, [this] {
        apoyo::muestraModal(new TfrmCompany(this));
        // The list is read again because the banks may have changed while the company window was
        // open.
        cargaBancos();
        if (FNuevo)
            cbBancos->setCurrentIndex(std::max(0, cbBancos->findData(FNuevo->numeroBanco)));
    });
    connect(btFecha, &QPushButton::clicked, this, [this] {
        // The calendar serves only a capture, and only where a calendar function was supplied. It
        // starts on the captured date, or on today when that one is not valid.
        if (!FNuevo || !preguntas.calendario)
            return;
        if (const auto d = preguntas.calendario(FNuevo->fecha.isValid() ? FNuevo->fecha : QDate::currentDate())) {
            // setText() does not emit textEdited, so the date has to be stored by hand as well as
            // shown.
            FNuevo->fecha = *d;
            edFecha->setText(d->toString(kFormatoFecha));
        }
    });
    // What is typed goes into the exchange being captured; only an amount typed applies the
    // commission rules, so the amounts they write do not set each other off.
    for (QLineEdit *e : {edValorDocto, edPorcComis, edCantComis}) {
        connect(e, &QLineEdit::textEdited, this, [this, e] { tomaImporte(e); });
        // On leaving a box all three amounts are rewritten from FNuevo, the typed one included, so
        // it takes the common format and shows the value really stored.
        connect(e, &QLineEdit::editingFinished, this, [this] {
            if (FNuevo)
                muestraImportes(*FNuevo, nullptr);
        });
    }
    connect(edFecha, &QLineEdit::textEdited, this, [this] {
        // A half-typed date does not parse and leaves an invalid QDate in FNuevo until the typing
        // is complete.
        if (FNuevo)
            FNuevo->fecha = QDate::fromString(edFecha->text(), kFormatoFecha);
    });
    connect(edNoDocto, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (FNuevo)
            FNuevo->noDocto = t.trimmed();
    });
    connect(edBeneficiario, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (FNuevo)
            FNuevo->beneficiario = t.trimmed();
    });
    connect(cbTipoDocto, &QComboBox::currentIndexChanged, this, [this] {
        // With nothing selected the type becomes 0 rather than keeping the one chosen before.
        if (FNuevo)
            FNuevo->numeroDivisa = cbTipoDocto->currentIndex() < 0 ? 0 : cbTipoDocto->currentData().toInt();
    });
    connect(cbBancos, &QComboBox::currentIndexChanged, this, [this] {
        if (FNuevo)
            FNuevo->numeroBanco = cbBancos->currentData().toInt();
    });
}

void TfrmChqCamb::creaBotones()
{
    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btImprimir = apoyo::boton(this, QStringLiteral("&Imprimir"), QStringLiteral("btImprimir"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btMarcar = apoyo::boton(this, QStringLiteral("Marcar como Cobrado"), QStringLiteral("btMarcar"));
    btCancCobro = apoyo::boton(this, QStringLiteral("Cancelar el Cobro del Docto."), QStringLiteral("btCancCobro"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    btCambia = apoyo::boton(this, QStringLiteral("&z"), QStringLiteral("btCambia"));
    // Every level browses, searches and reprints; a person who only looks captures, cancels and
    // marks nothing.
    for (QWidget *w :
         std::initializer_list<QWidget *>{grdCambios, edBuscaFolio, btBuscar, btImprimir, btCambia, btCerrar})
        w->setProperty("tag", -1);
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btCancelar, btMarcar, btCancCobro})
        w->setProperty("tag", 2);
    // The search goes through all depths, so the customer box's controls are tagged too; a control
    // that already has a tag keeps it.
    for (QWidget *w : pnDatos->findChildren<QWidget *>())
        if (!w->property("tag").isValid())
            w->setProperty("tag", 2);
    // Makes a slot out of a member function, run inside ApoyoExistencia::protege. The handlers
    // connected this way have database calls that they do not catch themselves.
    const auto protegido = [this](void (TfrmChqCamb::*accion)()) {
        return [this, accion] { ApoyoExistencia::protege([this, accion] { (this->*accion)(); }); };
    };
    connect(btNuevo, &QPushButton::clicked, this, protegido(&TfrmChqCamb::btNuevoClick));
    connect(btImprimir, &QPushButton::clicked, this, protegido(&TfrmChqCamb::btImprimirClick));
    connect(btCancelar, &QPushButton::clicked, this, protegido(&TfrmChqCamb::btCancelarClick));
    connect(btMarcar, &QPushButton::clicked, this, protegido(&TfrmChqCamb::btMarcarClick));
    connect(btCancCobro, &QPushButton::clicked, this, protegido(&TfrmChqCamb::btCancCobroClick));
    connect(btCambia, &QPushButton::clicked, this, &TfrmChqCamb::btCambiaClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmChqCamb::creaRecorrido()
{
    // Gives null when no label has the matching name, as for cbBancos, whose row has a button but
    // no caption.
    const auto caption = [this](QWidget *control) {
        return findChild<QLabel *>(QStringLiteral("lb") + control->objectName().mid(2));
    };
    // The customer box's own Enter (search, or on to "&Imprimir") comes first; the date is
    // last, so its Enter goes to the closing buttons.
    QList<RecorridoCaptura::Campo> orden;
    for (QWidget *w : std::initializer_list<QWidget *>{edValorDocto, cbTipoDocto, edPorcComis, edCantComis, edNoDocto,
                                                       cbBancos, edBeneficiario, edBuscaUsr, edFecha})
        orden << RecorridoCaptura::Campo{w, caption(w)};
    // The walk through the fields asks Insertando() each time it needs to know whether a capture
    // is open, since the mode changes during the life of the window.
    auto *recorrido = new RecorridoCaptura(this, orden, {btImprimir, btCerrar}, [this] { return Insertando(); });
    recorrido->resaltaBotones({btNuevo, btCancelar, btMarcar, btCancCobro, btBuscar});
    // Qt calls the filter installed last first, so this line has to stay after the creation of the
    // RecorridoCaptura.
    edBuscaUsr->installEventFilter(this);
}

void TfrmChqCamb::cargaTipos()
{
    TdmMain &dm = *dmMain();
    // Filling the list changes its current index, and the connected handler would write each
    // passing type into FNuevo.
    cbTipoDocto->blockSignals(true);
    cbTipoDocto->clear();
    try {
        FTipos = CambioCheque::Tipos(dm);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    for (const CambioCheque::TipoDocto &t : std::as_const(FTipos))
        cbTipoDocto->addItem(t.texto(), t.numero);
    // No type is preselected; muestraDatos() picks the one of the exchange shown.
    cbTipoDocto->setCurrentIndex(-1);
    cbTipoDocto->blockSignals(false);
}

void TfrmChqCamb::cargaBancos()
{
    ApoyoNegociaciones::LlenaBancos(cbBancos);
}

// Reloads the grid and goes to the exchange with this folio. Without a folio, or when it is no
// longer among the rows, the last row is taken; an empty grid keeps no current row.
void TfrmChqCamb::recarga(int numero)
{
    try {
        if (!FCambios->isOpen())
            FCambios->open();
        FModelo->reload();
        int fila = numero > 0 ? FModelo->rowForKey({dmMain()->EmpresaActiva, numero}) : -1;
        if (fila < 0 && FModelo->rowCount() > 0)
            fila = FModelo->rowCount() - 1;
        if (fila >= 0)
            grdCambios->setCurrentIndex(FModelo->index(fila, 0));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    // Called even though a change of row already does it, because the same row may stay current
    // with new contents, or there may be no row at all.
    MuestraStatus();
}

void TfrmChqCamb::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing moves the focus; when the window is hidden and shown again, the focus
    // stays where the person left it.
    if (FMostrada)
        return;
    FMostrada = true;
    btNuevo->setFocus();
}

void TfrmChqCamb::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The wait window is closed once this one really becomes active, not when it is merely built.
    // frmWait() may give null.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        if (TfrmWait *espera = frmWait())
            espera->close();
}

bool TfrmChqCamb::admite(const QWidget *control) const
{
    return !FVedados.contains(control);
}

void TfrmChqCamb::recuerdaNivel()
{
    // Right after the level was applied, a governed control is switched off (itself, whatever
    // its panel) exactly when the level (the data module's, a printed cut included) shuts it.
    FVedados.clear();
    // cbTipoDocto stands for the whole data panel: MuestraStatus() opens pnDatos only if this one
    // control is not shut.
    for (const QWidget *w :
         std::initializer_list<const QWidget *>{btNuevo, cbTipoDocto, btCancelar, btMarcar, btCancCobro})
        if (w->testAttribute(Qt::WA_ForceDisabled))
            FVedados.insert(w);
}

// The exchange the form is about: the capture when there is one, otherwise the grid's row read
// anew by its folio, so checks work on the stored state and not on an old grid row. Empty when
// there is no row. A database error goes out to the caller.
std::optional<CambioCheque::Cambio> TfrmChqCamb::Actual() const
{
    if (FNuevo)
        return FNuevo;
    const int fila = grdCambios->currentIndex().row();
    if (fila < 0 || fila >= FModelo->rowCount())
        return std::nullopt;
    // The key is the company followed by the folio, hence the two parts required and the folio
    // taken from position 1.
    const QVariantList clave = FModelo->keyAt(fila);
    if (clave.size() < 2)
        return std::nullopt;
    return CambioCheque::Lee(*dmMain(), clave.at(1).toInt());
}

void TfrmChqCamb::MuestraStatus()
{
    edBuscaUsr->clear();
    std::optional<CambioCheque::Cambio> c;
    try {
        c = Actual();
    } catch (const db::DbError &e) {
        // After the error is shown c is still empty, and the form is painted as if there were no
        // row.
        dmMain()->MuestraErrorBD(e, e.table());
    }
    pnDatos->setEnabled(Insertando() && admite(cbTipoDocto));
    // The two buttons are opposites. On a collected exchange marking is off and undoing is on; on
    // any other row, during a capture or with no row it is the reverse. The level can still shut
    // either of them.
    const bool cobrado = c && !Insertando() && c->cobrado;
    btMarcar->setEnabled(!cobrado && admite(btMarcar));
    btCancCobro->setEnabled(cobrado && admite(btCancCobro));
    if (!c) {
        txStatus->clear();
        // A Cambio with its initial values blanks the fields, so nothing of the former row stays
        // on screen.
        muestraDatos(CambioCheque::Cambio{});
        muestraCliente({});
    } else {
        txStatus->setText(Insertando() ? QStringLiteral("NUEVO") : CambioCheque::TextoEstado(*c));
        muestraDatos(*c);
        muestraCliente(c->claveCliente);
    }
    muestraFotos(c ? c->claveCliente : QString());
}

// Repaints only the photo and the signature, and leaves the fields being typed as they are.
void TfrmChqCamb::MuestraFotos()
{
    std::optional<CambioCheque::Cambio> c;
    try {
        c = Actual();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    muestraFotos(c ? c->claveCliente : QString());
}

void TfrmChqCamb::muestraFotos(const QString &clave)
{
    if (clave.isEmpty()) {
        imgFoto->clear();
        imgFirma->clear();
        return;
    }
    const QStringList imagenes = FotosCliente::Imagenes(clave);
    // The photo is entry 0 of the list and the signature entry 1. value() gives an empty name when
    // the list is shorter, and Carga() also receives the default picture to use.
    imgFoto->setPixmap(FotosCliente::Carga(imagenes.value(0), FotosCliente::FotoDefecto));
    imgFirma->setPixmap(FotosCliente::Carga(imagenes.value(1), FotosCliente::FirmaDefecto));
}

void TfrmChqCamb::muestraDatos(const CambioCheque::Cambio &c)
{
    txFolio->setText(c.numero > 0 ? QString::number(c.numero) : QString());
    edFecha->setText(c.fecha.isValid() ? c.fecha.toString(kFormatoFecha) : QString());
    // Both lists are silenced because their handlers write into FNuevo. The text boxes need no
    // such care: they are heard through textEdited, which setText() does not emit.
    cbTipoDocto->blockSignals(true);
    cbTipoDocto->setCurrentIndex(cbTipoDocto->findData(c.numeroDivisa));
    cbTipoDocto->blockSignals(false);
    cbBancos->blockSignals(true);
    // A bank that is not in the list gives -1, and max(0, -1) selects the first entry. The
    // document type above has no such fallback and is left blank.
    cbBancos->setCurrentIndex(std::max(0, cbBancos->findData(c.numeroBanco)));
    cbBancos->blockSignals(false);
    edNoDocto->setText(c.noDocto);
    edBeneficiario->setText(c.beneficiario);
    muestraImportes(c, nullptr);
}

// Writes the amounts of c into the boxes except the one in tecleado, since rewriting a box while
// someone types would reformat the unfinished number and move the cursor. With nullptr all of them
// are written.
void TfrmChqCamb::muestraImportes(const CambioCheque::Cambio &c, const QLineEdit *tecleado)
{
    if (tecleado != edValorDocto)
        edValorDocto->setText(apoyo::formatoN(c.valorDocto));
    if (tecleado != edPorcComis)
        edPorcComis->setText(porcentaje(c.porcComis));
    if (tecleado != edCantComis)
        edCantComis->setText(apoyo::formatoN(c.cantComis));
    txCantidadPagar->setText(apoyo::formatoN(c.cantidadPagar));
}

void TfrmChqCamb::muestraCliente(const QString &clave)
{
    // Cleared first, so a missing customer or a failed read leaves blanks and not the data of the
    // customer shown before.
    for (QLabel *l : {txNombre, txIdent, txDireccion, txColonia, txCiudad, txTelefono, txRFC})
        l->clear();
    if (clave.isEmpty())
        return;
    std::optional<CambioCheque::Usuario> u;
    try {
        u = CambioCheque::LeeUsuario(*dmMain(), clave);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    if (!u)
        return;
    txNombre->setText(u->completo());
    txIdent->setText(u->ident);
    txDireccion->setText(u->direccion);
    txColonia->setText(u->colonia);
    txCiudad->setText(u->ciudad);
    txTelefono->setText(u->telefono);
    txRFC->setText(u->rfc);
}

// Takes an amount as it is typed. The box it comes from chooses the rule that CambioCheque applies
// to FNuevo, and the others are then repainted: typing a percentage calls CambiaPorcentaje and
// rewrites the value, the commission and the amount to pay, but not the percentage.
void TfrmChqCamb::tomaImporte(QLineEdit *origen)
{
    if (!FNuevo)
        return;
    double valor = 0;
    if (!apoyo::leeNumero(origen->text(), valor))
        valor = 0;
    if (origen == edValorDocto)
        CambioCheque::CambiaValor(*FNuevo, valor);
    else if (origen == edPorcComis)
        CambioCheque::CambiaPorcentaje(*FNuevo, valor);
    else
        CambioCheque::CambiaComision(*FNuevo, valor);
    muestraImportes(*FNuevo, origen);
}

void TfrmChqCamb::btNuevoClick()
{
    // Pressing the button again during a capture does not wipe what was typed.
    if (FNuevo)
        return;
    TdmMain &dm = *dmMain();
    FNuevo = CambioCheque::Nuevo(dm.Pref, FTipos, dm.ClaveEmpActual, QDate::currentDate());
    MuestraStatus();
    // With the Tab reason Qt selects the whole text of the box, so the first digit typed replaces
    // the initial amount.
    edValorDocto->setFocus(Qt::TabFocusReason);
}

bool TfrmChqCamb::ValidaDatos()
{
    if (!FNuevo)
        return false;
    // The first refusal found comes back with its text, whether it is a critical alert, and the
    // object name of the control to correct.
    const auto r = CambioCheque::ValidaDatos(*dmMain(), *FNuevo);
    if (!r)
        return true;
    if (r->alerta)
        alertaCritica(r->texto);
    else
        apoyo::advierte(r->texto);
    // The name is looked up among the children; if none matches, the focus stays where it is.
    if (auto *w = findChild<QWidget *>(r->control))
        w->setFocus(Qt::TabFocusReason);
    return false;
}

// One button with two uses: during a capture it registers the exchange and prints its receipt,
// otherwise it reprints the grid's row unless that one is cancelled.
void TfrmChqCamb::btImprimirClick()
{
    // Neither a second registration nor a new row while this one runs, whatever way it ends.
    struct Reactiva
    {
        TfrmChqCamb *w;
        bool registrado = false;
        ~Reactiva()
        {
            // Runs on every return and also when an exception leaves the method. "Nue&vo" comes
            // back only if the level allows it.
            w->btNuevo->setEnabled(w->admite(w->btNuevo));
            w->btImprimir->setEnabled(true);
            // Done after the button is enabled again, because a disabled widget cannot take the
            // focus.
            if (registrado)
                w->btNuevo->setFocus();
        }
    } reactiva{this};
    btNuevo->setEnabled(false);
    btImprimir->setEnabled(false);
    if (FNuevo) {
        reactiva.registrado = registra();
        return;
    }
    const auto c = Actual();
    if (!c)
        apoyo::advierte(QStringLiteral("No existen Operaciones para Imprimir."));
    else if (c->cancelado)
        apoyo::advierte(QStringLiteral("No es posible imprimir una Operación cancelada."));
    else
        reimprime(*c);
}

// Registers the capture and gives true once it is written. Problems after that point do not turn
// the result into false, as that would invite the person to register the same exchange again.
bool TfrmChqCamb::registra()
{
    if (!ValidaDatos())
        return false;
    TdmMain &dm = *dmMain();
    // Used only for the text of the result; stays 0 when the type is not among those loaded.
    int rel = 0;
    for (const CambioCheque::TipoDocto &t : std::as_const(FTipos))
        if (t.numero == FNuevo->numeroDivisa)
            rel = t.divisaRel;
    const QString divisa = CambioCheque::NombreDivisaRel(dm, FNuevo->numeroDivisa);
    frmMensaje()->MuestraMensaje(QStringLiteral("Registrando Operación..."));
    frmMensaje()->PonMensaje(QStringLiteral("Generando Salida..."));
    // The registration works on a copy, so a refusal leaves FNuevo as typed and the person can
    // correct it and try again.
    CambioCheque::Cambio c = *FNuevo;
    const CambioCheque::Resultado r = CambioCheque::Registra(dm, c, QTime::currentTime());
    if (r != CambioCheque::Resultado::Hecho) {
        frmMensaje()->close();
        apoyo::advierte(CambioCheque::TextoResultado(r, rel, divisa));
        return false;
    }
    // The capture must end before the reload: while FNuevo has a value, Actual() returns it and
    // the form would still show the exchange as new.
    FNuevo.reset();
    recarga(c.numero);
    // The exchange is written: the receipt, the drawer and the journal come after, and none
    // of them undoes it.
    frmMensaje()->PonMensaje(QStringLiteral("Preparando Impresión..."));
    CambioCheque::ImprimeRecibo(dm, c.numero, true);
    try {
        // An error is caught here and not left to the caller, because the progress window still
        // has to be closed and the successful result told.
        CambioCheque::Bitacora(dm, c.numero);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    frmMensaje()->close();
    apoyo::advierte(CambioCheque::TextoResultado(r, rel, divisa));
    return true;
}

bool TfrmChqCamb::ImprimeRecibo(bool primera)
{
    const auto c = Actual();
    // An exchange without a folio has not been registered, so there is no receipt to print.
    if (!c || c->numero <= 0)
        return false;
    return CambioCheque::ImprimeRecibo(*dmMain(), c->numero, primera);
}

void TfrmChqCamb::reimprime(const CambioCheque::Cambio &c)
{
    TdmMain &dm = *dmMain();
    if (!DialogService::actual().confirma(
            QStringLiteral("El Documento de la Operación con el Folio: ") + QString::number(c.numero) +
            QStringLiteral("\r") +
            (c.cobrado ? QStringLiteral("ya fué cobrado o depositado,") : QStringLiteral("ya fué impreso,")) +
            QStringLiteral("\r\r¿desea volver a imprimirlo?")))
        return;
    // Authorization is asked only when the preference is 1 and the level is above 1: a level 2
    // person needs it, a level 1 person does not, and with another value of the preference nobody
    // does.
    if (dm.Pref.AutorReImp == 1 && dm.NivelEmpActual > 1 &&
        !ApoyoNegociaciones::Autoriza(preguntas, QStringLiteral("Re-imprimir Operación."), false,
                                      QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                                     "autorizadas a Re-Imprimir Recibos.")))
        return;
    ImprimeRecibo(false);
}

// Common ending of a cancellation, a mark and its undoing. The grid is reloaded whether or not the
// write succeeded, so the person sees the stored state before reading the message.
void TfrmChqCamb::concluye(int numero, bool escrito, Revision revisa, const QString &aviso)
{
    TdmMain &dm = *dmMain();
    recarga(numero);
    if (!escrito) {
        // The write reported failure although the check had passed. The row is read again and
        // checked once more, which gives the exact reason if it changed in the meantime; otherwise
        // the general database message is shown.
        const auto c = CambioCheque::Lee(dm, numero);
        const auto rechazo = c ? revisa(dm, *c) : std::nullopt;
        apoyo::advierte(rechazo.value_or(kFallaBase));
        return;
    }
    CambioCheque::Bitacora(dm, numero);
    apoyo::advierte(aviso);
}

// Common path of marking as collected and undoing it. revisa is used twice: before the write to
// refuse it, and by concluye() to explain a write that failed.
void TfrmChqCamb::cambiaCobro(const QString &sinFilas, Revision revisa, bool (*escribe)(TdmMain &, int),
                              const QString &aviso)
{
    std::optional<CambioCheque::Cambio> c;
    // During a capture c stays empty, so the person gets the message for no rows instead of
    // changing the grid's row hidden behind the form.
    if (!Insertando())
        c = Actual();
    if (!c) {
        apoyo::advierte(sinFilas);
        return;
    }
    TdmMain &dm = *dmMain();
    if (const auto rechazo = revisa(dm, *c)) {
        apoyo::advierte(*rechazo);
        return;
    }
    concluye(c->numero, escribe(dm, c->numero), revisa, aviso);
}

void TfrmChqCamb::btCancelarClick()
{
    if (FNuevo) {
        // During a capture the button only drops what was typed, without a question, since nothing
        // has been written.
        FNuevo.reset();
        MuestraStatus();
        return;
    }
    const auto c = Actual();
    if (!c)
        return;
    TdmMain &dm = *dmMain();
    // The checks go from cheap to costly for the person: first whether the exchange can be
    // cancelled at all, then the authorization, then the confirmation.
    if (const auto rechazo = CambioCheque::RevisaCancelacion(dm, *c)) {
        apoyo::advierte(*rechazo);
        return;
    }
    // Levels 0 and 1 go straight to the confirmation; from level 2 on an authorization is needed,
    // whatever the preference for reprints says.
    if (dm.NivelEmpActual > 1 &&
        !ApoyoNegociaciones::Autoriza(preguntas, QStringLiteral("Cancelar una Operación."), true,
                                      QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                                     "autorizadas a Cancelar Operaciones.")))
        return;
    // Read only to name the customer in the question; if the record is gone the name is left empty
    // and the cancellation can still go on.
    const auto u = CambioCheque::LeeUsuario(dm, c->claveCliente);
    if (!DialogService::actual().confirma(
            QStringLiteral("¿Está seguro de querer CANCELAR\rla Operación de Cambio de Cheque con el Folio: ") +
            QString::number(c->numero) + QStringLiteral(" ?\rdel Usuario: ") + (u ? u->completo() : QString())))
        return;
    frmMensaje()->MuestraMensaje(QStringLiteral("Cancelando Movimientos..."));
    const bool hecho = CambioCheque::Cancela(dm, c->numero);
    frmMensaje()->close();
    concluye(c->numero, hecho, &CambioCheque::RevisaCancelacion,
             QStringLiteral("La Operación de Cambio de Cheque ha sido cancelada correctamente."));
}

void TfrmChqCamb::btMarcarClick()
{
    // Written without a confirmation, unlike a cancellation.
    cambiaCobro(QStringLiteral("No existen Doctos. para marcar como Cobrados."), &CambioCheque::RevisaMarca,
                &CambioCheque::MarcaCobrado,
                QStringLiteral("La Operación de Cambio de Cheque ha sido marcada como Cobrada."));
}

void TfrmChqCamb::btCancCobroClick()
{
    cambiaCobro(QStringLiteral("No existen Doctos. para Cancelar el Cobro."), &CambioCheque::RevisaCancelaCobro,
                &CambioCheque::CancelaCobro, QStringLiteral("El Cobro del Docto. ha sido cancelado correctamente."));
}

void TfrmChqCamb::btBuscarClick()
{
    const QString texto = edBuscaFolio->text().trimmed();
    bool esNumero = false;
    const int numero = texto.toInt(&esNumero);
    // Empty text, letters and a number beyond the range of an int are all refused here, even
    // during a capture.
    if (!esNumero) {
        apoyo::advierte(QStringLiteral("Debe escribir un Número"));
        edBuscaFolio->clear();
        return;
    }
    // A row being captured stays on screen: the search moves the grid only when browsing.
    if (FNuevo)
        return;
    const int fila = FModelo->rowForKey({dmMain()->EmpresaActiva, numero});
    // A folio that is not in the grid leaves the current row where it was, without a message.
    if (fila >= 0)
        grdCambios->setCurrentIndex(FModelo->index(fila, 0));
}

void TfrmChqCamb::btBuscaUsrClick()
{
    if (!FNuevo)
        return;
    const QString texto = edBuscaUsr->text();
    edBuscaUsr->clear();
    const QString clave = buscaUsuario() ? buscaUsuario()(this, texto) : QString();
    // The refusal is tested before the empty key, and it also removes a customer chosen earlier,
    // so the capture cannot go on with the former one unnoticed.
    if (const auto rechazo = CambioCheque::RechazaCliente(clave)) {
        apoyo::advierte(*rechazo);
        btQuitaUsrClick();
        return;
    }
    // Nothing was found or chosen: a beep, and the customer already in the capture stays.
    if (clave.isEmpty()) {
        QApplication::beep();
        edBuscaUsr->setFocus();
        return;
    }
    FNuevo->claveCliente = clave;
    muestraCliente(clave);
    muestraFotos(clave);
    // This screening warns but does not refuse: the customer is already in FNuevo and the capture
    // continues after the alert.
    if (const auto u = CambioCheque::LeeUsuario(*dmMain(), clave))
        if (const auto alerta = CambioCheque::CribaUsuario(*dmMain(), *u))
            alertaCritica(*alerta);
    btImprimir->setFocus();
}

void TfrmChqCamb::btQuitaUsrClick()
{
    // Outside a capture the customer shown belongs to a stored exchange and is not touched.
    if (!FNuevo)
        return;
    FNuevo->claveCliente.clear();
    muestraCliente({});
    muestraFotos({});
}

void TfrmChqCamb::btCambiaClick()
{
    ApoyoNegociaciones::CambiaPersona(Insertando(), preguntas, this);
    // The person, and with it the level, may be another one now, so the note of shut controls is
    // renewed before MuestraStatus() relies on it, as in the constructor.
    recuerdaNivel();
    MuestraStatus();
}

bool TfrmChqCamb::eventFilter(QObject *objeto, QEvent *evento)
{
    if (!apoyo::esEnter(evento))
        return QDialog::eventFilter(objeto, evento);
    // Only the two search boxes have an Enter of their own here; for any other object the event
    // follows its usual path.
    QLineEdit *caja = objeto == edBuscaFolio ? edBuscaFolio : objeto == edBuscaUsr ? edBuscaUsr : nullptr;
    if (!caja)
        return QDialog::eventFilter(objeto, evento);
    const bool vacia = caja->text().trimmed().isEmpty();
    if (caja == edBuscaFolio) {
        // Enter on an empty folio box means that there is nothing to search, and leads on to a new
        // exchange.
        if (vacia)
            btNuevo->setFocus();
        else
            ApoyoExistencia::protege([this] { btBuscarClick(); });
    } else if (vacia) {
        (btImprimir->isEnabled() ? btImprimir : btCerrar)->setFocus();
    } else {
        ApoyoExistencia::protege([this] { btBuscaUsrClick(); });
    }
    // Consumed in each of these cases, so the same Enter neither presses the dialog's default
    // button nor moves the walk through the fields one step further.
    return true;
}
