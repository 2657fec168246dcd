/*
 * Collects exchanged cheques one document kind at a time: pending rows are picked into a selection
 * kept in the local database, and the whole selection is then collected with one date and time.
 * Two filtered datasets, one per grid, sit behind the window, and the button handlers pass only
 * the kind and an exchange number to CambioCheque, which does the writing. After such a call
 * CargaCheques runs, reopening both datasets for the kind in the combo and working out the total
 * again. No list is loaded on construction; the first load comes when the person picks a kind.
 */
#include "pawn/cobrocheq.h"

#include "pawn/apoyoexistencia.h"
#include "pawn/cambiocheque.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/capfecha.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Paired by position with kTitulos, so both lists must keep the same length and order. ValorDocto
// has to stay at index 3, the column the constructor formats as numeric in both grids.
const QStringList kColumnas{QStringLiteral("Numero"),     QStringLiteral("Fecha"),        QStringLiteral("NoDocto"),
                            QStringLiteral("ValorDocto"), QStringLiteral("Beneficiario"), QStringLiteral("Banco"),
                            QStringLiteral("Cliente")};
const QStringList kTitulos{QStringLiteral("No. Recibo"), QStringLiteral("Fecha"),        QStringLiteral("No. Docto."),
                           QStringLiteral("Valor"),      QStringLiteral("Beneficiario"), QStringLiteral("Banco"),
                           QStringLiteral("Usuario")};

} // namespace

TfrmCobroCheq::TfrmCobroCheq(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCobroCheq"));
    setWindowTitle(QStringLiteral("Cobro de Cheques Cambiados"));
    resize(860, 600);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    auto *tipo = new QHBoxLayout;
    tipo->addWidget(new QLabel(QStringLiteral("Selección de Tipo de Documento:"), this));
    cbTipos = new QComboBox(this);
    cbTipos->setObjectName(QStringLiteral("cbTipos"));
    tipo->addWidget(cbTipos, 1);
    principal->addLayout(tipo);
    principal->addWidget(new QLabel(QStringLiteral("Cheques pendientes de Cobro"), this));
    grdPendientes = ApoyoExistencia::grilla(this, QStringLiteral("grdPendientes"));
    principal->addWidget(grdPendientes, 1);
    btAgregar = apoyo::boton(this, QStringLiteral("&Agregar"), QStringLiteral("btAgregar"));
    btAgregarTodos = apoyo::boton(this, QStringLiteral("Agr. &Todos"), QStringLiteral("btAgregarTodos"));
    btQuitar = apoyo::boton(this, QStringLiteral("&Quitar"), QStringLiteral("btQuitar"));
    btQuitarTodos = apoyo::boton(this, QStringLiteral("Quit. T&odos"), QStringLiteral("btQuitarTodos"));
    principal->addLayout(apoyo::filaBotones({btAgregar, btAgregarTodos, btQuitar, btQuitarTodos}));
    principal->addWidget(new QLabel(QStringLiteral("Cheques seleccionados para Cobrar"), this));
    grdSeleccion = ApoyoExistencia::grilla(this, QStringLiteral("grdSeleccion"));
    principal->addWidget(grdSeleccion, 1);
    auto *total = new QHBoxLayout;
    total->addStretch(1);
    total->addWidget(new QLabel(QStringLiteral("Total a Cobrar:"), this));
    lbTotal = new QLabel(this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    total->addWidget(lbTotal);
    principal->addLayout(total);
    btCobrar = apoyo::boton(this, QStringLiteral("&Cobrar"), QStringLiteral("btCobrar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btCobrar, btCerrar}));

    // The pending rows come from the main database and the selection from the local one, so the
    // two datasets use different connections and schemas. They must exist before the models below,
    // which are built on them.
    m_pendientes = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tCheqCambio")));
    m_seleccion =
        std::make_unique<db::Dataset>(dm.dbLocal(), esquema::tabla(db::names::Local, QStringLiteral("tTempCheqCamb")));
    CambioCheque::AgregaNombres(dm, *m_pendientes);
    CambioCheque::AgregaNombres(dm, *m_seleccion);
    m_modeloPendientes = new db::DatasetModel(*m_pendientes, this);
    m_modeloSeleccion = new db::DatasetModel(*m_seleccion, this);
    grdPendientes->setModel(m_modeloPendientes);
    grdSeleccion->setModel(m_modeloSeleccion);
    for (db::DatasetModel *m : {m_modeloPendientes, m_modeloSeleccion})
        m->setColumns(kColumnas, kTitulos);
    for (QTableView *g : {grdPendientes, grdSeleccion})
        apoyo::columnaNumerica(g, 3);

    // A database error while reading the kinds is reported and the window still opens. When the
    // proposed kind is not in the list, findData gives -1, the combo shows no choice and Tipo()
    // returns 0.
    try {
        const auto tipos = CambioCheque::Tipos(dm);
        for (const CambioCheque::TipoDocto &t : tipos)
            cbTipos->addItem(t.texto(), t.numero);
        // Nothing shows until a kind is chosen; the setting's kind is only the one proposed.
        cbTipos->setCurrentIndex(cbTipos->findData(CambioCheque::TipoPorOmision(dm.Pref, tipos)));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Every level chooses a kind, looks and closes; a person who only looks collects nothing.
    for (QWidget *w : std::initializer_list<QWidget *>{cbTipos, grdPendientes, grdSeleccion, btCerrar})
        w->setProperty("tag", -1);
    for (QWidget *w : std::initializer_list<QWidget *>{btAgregar, btAgregarTodos, btQuitar, btQuitarTodos, btCobrar})
        w->setProperty("tag", 2);
    // Comes after both tagging loops, because the tags are what sets the level of each control.
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);

    // Turns a method into a slot that runs inside ApoyoExistencia::protege. The Agrega, Quita and
    // CobraSeleccion calls have no try of their own, so a new button that writes should be
    // connected the same way.
    const auto protegido = [this](void (TfrmCobroCheq::*accion)()) {
        return [this, accion] { ApoyoExistencia::protege([this, accion] { (this->*accion)(); }); };
    };
    // activated fires only on a choice by the person, even of the kind already shown. The
    // setCurrentIndex above therefore loads nothing, and picking the proposed kind does load it.
    connect(cbTipos, &QComboBox::activated, this, protegido(&TfrmCobroCheq::CargaCheques));
    connect(btAgregar, &QPushButton::clicked, this, protegido(&TfrmCobroCheq::btAgregarClick));
    connect(btAgregarTodos, &QPushButton::clicked, this, protegido(&TfrmCobroCheq::btAgregarTodosClick));
    connect(btQuitar, &QPushButton::clicked, this, protegido(&TfrmCobroCheq::btQuitarClick));
    connect(btQuitarTodos, &QPushButton::clicked, this, protegido(&TfrmCobroCheq::btQuitarTodosClick));
    connect(btCobrar, &QPushButton::clicked, this, protegido(&TfrmCobroCheq::btCobrarClick));
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::accept);
    // A double click does what its button does, for the levels the button admits.
    connect(grdPendientes, &QTableView::doubleClicked, btAgregar, &QPushButton::click);
    // click() does nothing on a disabled button, so the grids need no level check of their own.
    connect(grdSeleccion, &QTableView::doubleClicked, btQuitar, &QPushButton::click);
}

TfrmCobroCheq::~TfrmCobroCheq() = default;

// The number stored with the chosen kind, or 0 when none is chosen; btCobrarClick relies on that 0
// to refuse.
int TfrmCobroCheq::Tipo() const
{
    return cbTipos->currentIndex() < 0 ? 0 : cbTipos->currentData().toInt();
}

// Refilters both datasets by active company and kind, then has the models read them again. Pending
// means not cancelled, not collected and not processed. One try covers everything, so a failure on
// the pending rows also skips the selection and both reloads; the row choice and the total still
// run afterwards.
void TfrmCobroCheq::CargaCheques()
{
    TdmMain &dm = *dmMain();
    const int tipo = Tipo();
    try {
        m_pendientes->close();
        m_pendientes->setFilter(
            db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
            db::Filter::eq(QStringLiteral("Cancelado"), false) && db::Filter::eq(QStringLiteral("Cobrado"), false) &&
            db::Filter::eq(QStringLiteral("Procesado"), false) && db::Filter::eq(QStringLiteral("NumeroDivisa"), tipo));
        m_pendientes->open();
        m_seleccion->close();
        m_seleccion->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                               db::Filter::eq(QStringLiteral("NumeroDivisa"), tipo));
        m_seleccion->open();
        m_modeloPendientes->reload();
        m_modeloSeleccion->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Makes the first row current, so that Agregar and Quitar have a row to act on without a click
    // in the grid.
    if (m_modeloPendientes->rowCount() > 0)
        grdPendientes->selectRow(0);
    if (m_modeloSeleccion->rowCount() > 0)
        grdSeleccion->selectRow(0);
    CalculaTotal();
}

void TfrmCobroCheq::CalculaTotal()
{
    // The sum comes from CambioCheque, not from the rows on screen. The English format gives
    // 1234.5 as "1,234.50", and btCobrarClick quotes this same text when asking for confirmation.
    lbTotal->setText(QLocale(QLocale::English).toString(CambioCheque::TotalSeleccion(*dmMain(), Tipo()), 'f', 2));
}

// Returns the second value of the current row's key, which the callers use as the exchange number.
// With no current row, or one past the end of the model, it returns 0, and callers treat that as
// nothing chosen.
int TfrmCobroCheq::numeroEn(QTableView *grid, db::DatasetModel *modelo) const
{
    const int fila = grid->currentIndex().row();
    if (fila < 0 || fila >= modelo->rowCount())
        return 0;
    return modelo->keyAt(fila).value(1).toInt();
}

void TfrmCobroCheq::btAgregarClick()
{
    const int numero = numeroEn(grdPendientes, m_modeloPendientes);
    if (numero <= 0) {
        DialogService::actual().mensaje(QStringLiteral("No existen Cheques por Cobrar para seleccionar."),
                                        TipoMensaje::Advertencia);
        // With nothing selected either, the next step is another kind; otherwise it is collecting,
        // or closing when Cobrar is disabled.
        if (m_modeloSeleccion->rowCount() == 0)
            cbTipos->setFocus();
        else
            (btCobrar->isEnabled() ? btCobrar : btCerrar)->setFocus();
        return;
    }
    CambioCheque::Agrega(*dmMain(), Tipo(), numero);
    CargaCheques();
}

void TfrmCobroCheq::btAgregarTodosClick()
{
    // Leaving out the number makes the call cover the whole kind instead of one exchange.
    CambioCheque::Agrega(*dmMain(), Tipo());
    CargaCheques();
}

void TfrmCobroCheq::btQuitarClick()
{
    const int numero = numeroEn(grdSeleccion, m_modeloSeleccion);
    // Without a current row nothing is removed and no message is shown, but the lists are still
    // refreshed.
    if (numero > 0)
        CambioCheque::Quita(*dmMain(), Tipo(), numero);
    CargaCheques();
}

void TfrmCobroCheq::btQuitarTodosClick()
{
    CambioCheque::Quita(*dmMain(), Tipo());
    CargaCheques();
}

// Refuses without a kind or a selection, then asks for the date and a confirmation before
// collecting. Giving up at either dialog writes nothing and leaves the selection as it was.
void TfrmCobroCheq::btCobrarClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    const int tipo = Tipo();
    if (tipo == 0 || m_modeloSeleccion->rowCount() == 0) {
        dialogos.mensaje(QStringLiteral("No se agregaron Cheques para Cobrar."), TipoMensaje::Advertencia);
        (m_modeloPendientes->rowCount() == 0 ? static_cast<QWidget *>(cbTipos) : btAgregarTodos)->setFocus();
        return;
    }
    btCobrar->setEnabled(false);
    // Today is only the date proposed to the dialog. The time is taken here, before the dialogs,
    // so it is that of the click and not of the confirmation.
    QDate fecha = QDate::currentDate();
    const QTime hora = QTime::currentTime();
    if (TfrmCapFecha(this).PideFecha(fecha, false, QStringLiteral("Fecha de Cobro de Cheques."),
                                     QStringLiteral("Fecha de Cobro:"))) {
        // Refreshes the label just before its text goes into the question.
        CalculaTotal();
        QString divisa = cbTipos->currentText();
        // Keeps what follows the first ") " of the kind's text: in "(2) Cheque" it is found at 2,
        // so the text is cut from 4 and "Cheque" remains. It depends on that mark being in the
        // text.
        divisa = divisa.mid(divisa.indexOf(QStringLiteral(") ")) + 2);
        if (dialogos.confirma(QStringLiteral("Se generará el Cobro por: ") + lbTotal->text() +
                              QStringLiteral("\rde los Documentos del Tipo: ") + divisa +
                              QStringLiteral("\r\r¿Es correcto?"))) {
            // A failure text is shown first but does not end the step: the lists are reloaded and
            // the notice follows, with the grids already up to date behind it.
            const CambioCheque::Lote l = CambioCheque::CobraSeleccion(dm, tipo, fecha, hora);
            if (!l.falla.isEmpty())
                dialogos.mensaje(l.falla, TipoMensaje::Advertencia);
            CargaCheques();
            dialogos.mensaje(l.aviso, TipoMensaje::Advertencia);
        } else {
            grdSeleccion->setFocus();
        }
    }
    btCobrar->setEnabled(true);
}
