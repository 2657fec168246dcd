/*
 * Two dialogs around the credential sheet: one edits its measures and saves them, the other shows
 * its numbered cells and returns the one chosen. Both start from the design held in the
 * preferences and leave the checking to Credencial. A refused entry brings a warning and returns
 * the focus to the box at fault with the dialog still open; accept() is reached only once the
 * check has passed. Event filters on the inputs take over the Enter key.
 */
#include "customers/frmcredencial.h"

#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "customers/credencial.h"
#include "shell/apoyodialogos.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

} // namespace

// ---------------------------------------------------------------------------------------
// TfrmCredencial

TfrmCredencial::TfrmCredencial(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCredencial"));
    setWindowTitle(QStringLiteral("Diseño de Credencial"));
    auto *v = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    v->addLayout(f);
    // Each box gets this dialog as its event filter; a box made without it would miss the Enter
    // handling in eventFilter.
    const auto caja = [&](const QString &titulo, const QString &nombre) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nombre);
        e->setMaximumWidth(90);
        e->installEventFilter(this);
        f->addRow(titulo, e);
        return e;
    };
    edMargSup = caja(QStringLiteral("Margen Superior:"), QStringLiteral("edMargSup"));
    edMargLat = caja(QStringLiteral("Margen Lateral"), QStringLiteral("edMargLat"));
    edExtrHorz = caja(QStringLiteral("Extremo Horizontal:"), QStringLiteral("edExtrHorz"));
    edExtrVert = caja(QStringLiteral("Extremo Vertical:"), QStringLiteral("edExtrVert"));
    edIdAlto = caja(QStringLiteral("Alto de Credencial:"), QStringLiteral("edIdAlto"));
    edIdAncho = caja(QStringLiteral("Ancho de Credencial:"), QStringLiteral("edIdAncho"));
    edNumHorz = caja(QStringLiteral("Número Horizontal:"), QStringLiteral("edNumHorz"));
    edNumVert = caja(QStringLiteral("Número Vertical:"), QStringLiteral("edNumVert"));
    chIncAut = new QCheckBox(QStringLiteral("Incremento Automático"), this);
    chIncAut->setObjectName(QStringLiteral("chIncAut"));
    chIncAut->installEventFilter(this);
    f->addRow(chIncAut);
    btAceptar = apoyo::boton(this, QStringLiteral("&Aceptar"), QStringLiteral("btAceptar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    v->addLayout(apoyo::filaBotones({btAceptar, btCerrar}));
    connect(btAceptar, &QPushButton::clicked, this, &TfrmCredencial::btAceptarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);

    const Credencial::Diseno d = Credencial::DeLasPreferencias(dmMain()->Pref);
    // These six values pair by index with the first six boxes of cajas(), so both orders must
    // change together. The two counts are whole numbers and are set apart below.
    const QList<double> reales{d.MargSup, d.MargLat, d.ExtrHorz, d.ExtrVert, d.IdAlto, d.IdAncho};
    for (int i = 0; i < 6; ++i)
        cajas().at(i)->setText(Credencial::TextoReal(reales.at(i)));
    edNumHorz->setText(QString::number(d.NumHorz));
    edNumVert->setText(QString::number(d.NumVert));
    // Only 1 ticks the box; any other stored value shows as unticked, and accepting then passes 0
    // to the check.
    chIncAut->setChecked(d.IncAut == 1);
}

QList<QLineEdit *> TfrmCredencial::cajas() const
{
    // The order matters in three places: the filling of the boxes in the constructor, the path of
    // the Enter key, and the texts given to Credencial::Verifica, whose r.campo is used as an
    // index into this list.
    return {edMargSup, edMargLat, edExtrHorz, edExtrVert, edIdAlto, edIdAncho, edNumHorz, edNumVert};
}

bool TfrmCredencial::eventFilter(QObject *objeto, QEvent *evento)
{
    if (apoyo::esEnter(evento)) {
        const QList<QLineEdit *> orden = cajas();
        // For chIncAut the cast gives null, which is not in the list, so the index is -1.
        const int i = orden.indexOf(qobject_cast<QLineEdit *>(objeto));
        // With 8 boxes, index 0 leads to box 1, index 7 gives 7 + 1 = 8 and leads to chIncAut, and
        // -1, the check box itself, leads to btAceptar.
        QWidget *siguiente = i >= 0 && i + 1 < orden.size() ? static_cast<QWidget *>(orden.at(i + 1))
                             : i + 1 == orden.size()        ? static_cast<QWidget *>(chIncAut)
                                                            : btAceptar;
        if (!siguiente->isEnabled() || !siguiente->isVisible())
            siguiente = btAceptar;
        siguiente->setFocus();
        // Returning true consumes the key, so Enter does not also press the dialog's default
        // button.
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmCredencial::btAceptarClick()
{
    QStringList textos;
    for (QLineEdit *e : cajas())
        textos << e->text();
    const Credencial::Verificacion r = Credencial::Verifica(textos, chIncAut->isChecked() ? 1 : 0);
    // Without a design the result carries the message and the index of the box at fault. Nothing
    // has been saved by then.
    if (!r.diseno) {
        advierte(r.error);
        cajas().at(r.campo)->setFocus();
        return;
    }
    // If the settings cannot be written the dialog stays open with the typed values, so the user
    // can try again.
    try {
        Credencial::Graba(*dmMain(), *r.diseno);
    } catch (const IniFileError &e) {
        DialogService::actual().mensaje(e.mensaje(), TipoMensaje::Error);
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------
// TfrmIdPos

TfrmIdPos::TfrmIdPos(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmIdPos"));
    setWindowTitle(QStringLiteral("Posición Credencial"));
    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Posición:"), this));
    edPosicion = new QLineEdit(this);
    edPosicion->setObjectName(QStringLiteral("edPosicion"));
    edPosicion->setMaximumWidth(60);
    edPosicion->installEventFilter(this);
    h->addWidget(edPosicion);
    h->addStretch();
    v->addLayout(h);
    pnHoja = new QWidget(this);
    pnHoja->setObjectName(QStringLiteral("pnHoja"));
    v->addWidget(pnHoja, 1);
    btImprimir = apoyo::boton(this, QStringLiteral("Im&pr. Cred."), QStringLiteral("btImprimir"));
    btCancelar = apoyo::boton(this, QStringLiteral("&Cancelar"), QStringLiteral("btCancelar"));
    v->addLayout(apoyo::filaBotones({btImprimir, btCancelar}));
    connect(btImprimir, &QPushButton::clicked, this, &TfrmIdPos::btImprimirClick);
    connect(btCancelar, &QPushButton::clicked, this, [this] {
        FResultado = 0;
        reject();
    });
}

void TfrmIdPos::Prepara(int ofrecida)
{
    // Esc and the window's own close button do not pass through btCancelar's handler, so the
    // result must start at 0 for them to count as cancelled.
    FResultado = 0;
    edPosicion->setText(QString::number(ofrecida));
    // Qt does not install a second layout on a widget that has one, so the old grid must go first;
    // on the first call there is none and the delete does nothing. Deleting a layout leaves its
    // widgets alive, hence the separate removal of the labels, without which the old cells would
    // remain on the panel.
    delete pnHoja->layout();
    qDeleteAll(pnHoja->findChildren<QLabel *>(Qt::FindDirectChildrenOnly));
    const Credencial::Diseno d = Credencial::DeLasPreferencias(dmMain()->Pref);
    auto *g = new QGridLayout(pnHoja);
    g->setSpacing(0);
    for (int fila = 0; fila < d.NumVert; ++fila) {
        for (int col = 0; col < d.NumHorz; ++col) {
            // Cells count from 1, left to right and then down: with 3 across, the cell at fila 1,
            // col 2 is 1 * 3 + 2 + 1 = 6.
            const int n = fila * d.NumHorz + col + 1;
            auto *celda = new QLabel(QString::number(n), pnHoja);
            celda->setObjectName(QStringLiteral("pnCelda") + QString::number(n));
            celda->setFixedSize(70, 40);
            celda->setAlignment(Qt::AlignCenter);
            celda->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            celda->setAutoFillBackground(true);
            celda->setStyleSheet(n == ofrecida ? QStringLiteral("background: silver; font-weight: bold")
                                               : QStringLiteral("background: silver"));
            g->addWidget(celda, fila, col);
        }
    }
}

int TfrmIdPos::PidePosicion(int ofrecida, QWidget *owner)
{
    TfrmIdPos v(owner);
    v.Prepara(ofrecida);
    v.exec();
    // The answer is read from the result, not from what exec() returns, so a cancelled dialog
    // gives 0.
    return v.Resultado();
}

bool TfrmIdPos::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter in the box acts as the print button, with the same check.
    if (objeto == edPosicion && apoyo::esEnter(evento)) {
        btImprimirClick();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmIdPos::btImprimirClick()
{
    // The design is read afresh from the preferences, so the position is checked against the sheet
    // as now set.
    const Credencial::Revision r =
        Credencial::RevisaPosicion(edPosicion->text(), Credencial::DeLasPreferencias(dmMain()->Pref));
    if (!r.error.isEmpty()) {
        // Closing the dialog after a refused position thus still returns 0.
        FResultado = 0;
        advierte(r.error);
        edPosicion->setFocus();
        return;
    }
    FResultado = r.posicion;
    accept();
}
