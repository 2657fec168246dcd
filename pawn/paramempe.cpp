/*
 * Puts the pawn and negotiation settings held in dmMain()->Pref on screen and hands what was typed
 * back to be checked and stored. The constructor builds the controls and FormShow fills them
 * through muestra. On accepting, captura gathers them into a Captura, Acepta turns that into
 * either a refusal or a full Preferencias, and Graba stores the latter. Both directions go through
 * Captura, so a new control needs a line in muestra and one in captura. habilita keeps the
 * dependent controls in step with their check boxes and has to run after any change made by code.
 */
#include "pawn/paramempe.h"

#include "core/datamain.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/geometria.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Two-digit day and month, so that a picked date fills the 00/00/0000 mask place by place: 5 March
// 2024 goes in as 05/03/2024.
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");

// Gives a control the object name by which btAceptarClick finds it again. The name must equal the
// one a refusal carries in Rechazo::control, or the focus does not move to the wrong entry. It
// returns the same pointer with its own type, so creation and assignment fit in one expression.
template <class Control> Control *nombra(Control *c, const char *nombre)
{
    c->setObjectName(QString::fromLatin1(nombre));
    c->setProperty("tag", -1);
    return c;
}

} // namespace

// The member pointers have no value until they are assigned here or in the three crea... methods.
// Those methods must therefore have run before m_orden copies the pointers and before FormShow
// writes to the controls.
TfrmParamEmpe::TfrmParamEmpe(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmParamEmpe"));
    setWindowTitle(QStringLiteral("Parámetros para Empeños y Negociaciones"));

    edPlazoDM = nombra(new QLineEdit(this), "edPlazoDM");
    edDiasLiq = nombra(new QLineEdit(this), "edDiasLiq");
    edPorcAvaluo = nombra(new QLineEdit(this), "edPorcAvaluo");
    chkIncDiaIni = nombra(new QCheckBox(QStringLiteral("Incluir el Día de Pago en el cálculo de Intereses"), this),
                          "chkIncDiaIni");
    chkForzaIntereses = nombra(new QCheckBox(QStringLiteral("Forzar la Recuperación de Intereses No Cobrados en la "
                                                            "Venta\nen el Remate de Artículos"),
                                             this),
                               "chkForzaIntereses");
    chkBoletasFoliadas = nombra(new QCheckBox(QStringLiteral("Las Boletas de Empeños tienen el Folio Impreso"), this),
                                "chkBoletasFoliadas");
    chkContGenInt = nombra(new QCheckBox(QStringLiteral("Incluir en el Pase a Remate los Intereses Generados\ndespués "
                                                        "del Vencimiento del Empeño"),
                                         this),
                           "chkContGenInt");

    auto *empenos = new QFormLayout;
    empenos->addRow(new QLabel(QStringLiteral("Días de Plazo en la Boleta y en la Recepción de Pagos\na partir de los "
                                              "que se considera la Comisión Mensual:"),
                               this),
                    edPlazoDM);
    empenos->addRow(
        new QLabel(QStringLiteral("Límite de Días máximo antes de poner las Boletas\nListas para Remate:"), this),
        edDiasLiq);
    empenos->addRow(new QLabel(QStringLiteral("Porcentaje sobre Precio Base para el Cálculo del Avalúo:"), this),
                    edPorcAvaluo);
    empenos->addRow(chkIncDiaIni);
    empenos->addRow(chkForzaIntereses);
    empenos->addRow(chkBoletasFoliadas);
    empenos->addRow(chkContGenInt);

    // The tax name is read once, when the window is built; "I.V.A." stands in when none is set. A
    // name changed later shows only in a new window.
    const QString iva = dmMain()->Pref.NombIVA.isEmpty() ? QStringLiteral("I.V.A.") : dmMain()->Pref.NombIVA;
    chkDesglosarIva = nombra(
        new QCheckBox(QStringLiteral("Desglosar ") + iva + QStringLiteral(" en Recibos de Pago y Relaciones de Pagos"),
                      this),
        "chkDesglosarIva");

    auto *permisos = new QGroupBox(QStringLiteral("Permisos a Responsables y Cajeros"), this);
    chkPermResp = nombra(
        new QCheckBox(QStringLiteral("Permitir a Responsables Modificar Grupos y Artículos"), permisos), "chkPermResp");
    chkPermCajero = nombra(new QCheckBox(QStringLiteral("Permitir a Cajeros modificar el Plazo y el Porcentaje\nal "
                                                        "registrar un Empeño"),
                                         permisos),
                           "chkPermCajero");
    auto *lp = new QVBoxLayout(permisos);
    lp->addWidget(chkPermResp);
    lp->addWidget(chkPermCajero);
    // Connected to clicked and not to toggled: setChecked does not emit clicked, so filling the
    // window from muestra never runs the handler, which may untick the cashiers' box.
    connect(chkPermResp, &QCheckBox::clicked, this, &TfrmParamEmpe::chkPermRespClick);

    btAceptar = apoyo::boton(this, QStringLiteral("&Aceptar"), QStringLiteral("btAceptar"));
    // The accept button carries tag 0, while the controls that pass through nombra get -1.
    btAceptar->setProperty("tag", 0);
    btCerrar = nombra(apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar")), "btCerrar");
    connect(btAceptar, &QPushButton::clicked, this, &TfrmParamEmpe::btAceptarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);

    // The crea... calls below do more than lay out: each one also creates the member controls of
    // its group.
    auto *izquierda = new QVBoxLayout;
    izquierda->addLayout(empenos);
    izquierda->addWidget(creaPagos());
    izquierda->addWidget(permisos);
    izquierda->addStretch(1);
    auto *derecha = new QVBoxLayout;
    derecha->addWidget(creaDescuento());
    derecha->addWidget(chkDesglosarIva);
    derecha->addWidget(creaNegociaciones());
    derecha->addStretch(1);
    auto *columnas = new QHBoxLayout;
    columnas->addLayout(izquierda);
    columnas->addLayout(derecha);
    auto *principal = new QVBoxLayout(this);
    principal->addLayout(columnas, 1);
    principal->addLayout(apoyo::filaBotones({btAceptar, btCerrar}));

    // The order in which Enter walks the window. The calendar button and the two bottom buttons
    // are left out, so Enter on them keeps its usual handling. A new entry field has to be added
    // here to take part.
    m_orden = {edPlazoDM,     edDiasLiq,       edPorcAvaluo, chkIncDiaIni, chkForzaIntereses, chkBoletasFoliadas,
               chkContGenInt, rbDiario,        rbSemanal,    rbQuincenal,  rbMensual,         chkPermResp,
               chkPermCajero, chkDescuento,    edDescEmpe,   chkDiaSemana, cbDiaSemana,       chkPrimerMes,
               edFecVigProm,  chkDesglosarIva, edPzoCheque,  edComDiaCheq, edComMenCheq,      edPzoDMCheq};
    // The filter goes only on the listed widgets, which is what lets eventFilter cast its object
    // to QWidget.
    for (QWidget *w : std::as_const(m_orden))
        w->installEventFilter(this);
    // The values are loaded at construction; showEvent does not load them again.
    FormShow();
}

// Builds the four payment terms as one exclusive choice. The buttons themselves hold no number of
// days: muestra and captura pair them with 1, 7, 15 and 30, and those two lists must agree.
QWidget *TfrmParamEmpe::creaPagos()
{
    auto *caja = new QGroupBox(QStringLiteral("Opciones de Plazo para Pago de Intereses"), this);
    caja->setObjectName(QStringLiteral("rgPzoPagos"));
    rbDiario =
        nombra(new QRadioButton(QStringLiteral("Cobrar en Forma Diaria según días transcurridos"), caja), "rbDiario");
    rbSemanal = nombra(new QRadioButton(QStringLiteral("Plazos Fijos Semanales (7 días)"), caja), "rbSemanal");
    rbQuincenal = nombra(new QRadioButton(QStringLiteral("Plazos Fijos Quincenales"), caja), "rbQuincenal");
    rbMensual = nombra(new QRadioButton(QStringLiteral("Plazos Fijos Mensuales"), caja), "rbMensual");
    auto *grupo = new QButtonGroup(caja);
    auto *l = new QVBoxLayout(caja);
    for (QRadioButton *r : {rbDiario, rbSemanal, rbQuincenal, rbMensual}) {
        grupo->addButton(r);
        l->addWidget(r);
    }
    return caja;
}

// Builds the discount block. Everything in it except chkDescuento and the labels is enabled or
// disabled by habilita according to that box.
QWidget *TfrmParamEmpe::creaDescuento()
{
    auto *caja = new QWidget(this);
    chkDescuento =
        nombra(new QCheckBox(QStringLiteral("Dar un Descuento o Bonificación en Pagos"), caja), "chkDescuento");
    edDescEmpe = nombra(new QLineEdit(caja), "edDescEmpe");
    chkDiaSemana = nombra(new QCheckBox(QStringLiteral("Aplica en Pagos recibidos los días:"), caja), "chkDiaSemana");
    cbDiaSemana = nombra(new QComboBox(caja), "cbDiaSemana");
    // The position in this list is the stored value: Domingo is 0 and Sábado is 6, and Acepta puts
    // that index in TipoBonifPromo. Reordering or translating by position would change what
    // settings already stored mean.
    cbDiaSemana->addItems({QStringLiteral("Domingo"), QStringLiteral("Lunes"), QStringLiteral("Martes"),
                           QStringLiteral("Miércoles"), QStringLiteral("Jueves"), QStringLiteral("Viernes"),
                           QStringLiteral("Sábado")});
    chkPrimerMes = nombra(new QCheckBox(QStringLiteral("Aplica en el Primer Mes a Boletas recibidas hasta el:"), caja),
                          "chkPrimerMes");
    edFecVigProm = nombra(new QLineEdit(caja), "edFecVigProm");
    // With this mask an empty field reads as "//" and not as an empty text; captura relies on that
    // to recognise a date left blank.
    edFecVigProm->setInputMask(QStringLiteral("00/00/0000;_"));
    btCalendario = nombra(new QPushButton(QStringLiteral("..."), caja), "btCalendario");
    btCalendario->setAutoDefault(false);
    // Also on clicked, for loading a stored discount must not pass through a handler that can
    // clear its fields.
    connect(chkDescuento, &QCheckBox::clicked, this, &TfrmParamEmpe::chkDescuentoClick);
    connect(btCalendario, &QPushButton::clicked, this, &TfrmParamEmpe::btCalendarioClick);

    auto *l = new QGridLayout(caja);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(chkDescuento, 0, 0, 1, 3);
    l->addWidget(new QLabel(QStringLiteral("Porcentaje de Descuento:"), caja), 1, 0);
    l->addWidget(edDescEmpe, 1, 1);
    l->addWidget(chkDiaSemana, 2, 0);
    l->addWidget(cbDiaSemana, 2, 1);
    l->addWidget(chkPrimerMes, 3, 0);
    l->addWidget(edFecVigProm, 3, 1);
    l->addWidget(btCalendario, 3, 2);
    return caja;
}

// Builds the four whole-number fields for loans against documents. No check box governs them, so
// Acepta checks them on each accept.
QWidget *TfrmParamEmpe::creaNegociaciones()
{
    auto *caja = new QGroupBox(QStringLiteral("Info. para Negociaciones sobre Documentos"), this);
    edPzoCheque = nombra(new QLineEdit(caja), "edPzoCheque");
    edComDiaCheq = nombra(new QLineEdit(caja), "edComDiaCheq");
    edComMenCheq = nombra(new QLineEdit(caja), "edComMenCheq");
    edPzoDMCheq = nombra(new QLineEdit(caja), "edPzoDMCheq");
    auto *l = new QFormLayout(caja);
    l->addRow(QStringLiteral("Días de Plazo Base:"), edPzoCheque);
    l->addRow(QStringLiteral("Porcentaje de Comisión Diaria:"), edComDiaCheq);
    l->addRow(QStringLiteral("Porcentaje de Comisión Mensual:"), edComMenCheq);
    l->addRow(QStringLiteral("Días de Plazo a partir del cual se utiliza la Comisión Mensual:"), edPzoDMCheq);
    return caja;
}

// Reloads the window from the preferences in memory, dropping whatever was typed. Today's date
// matters only when a first-month discount is stored without a readable date; it is then proposed
// in its place.
void TfrmParamEmpe::FormShow()
{
    muestra(ParametrosEmpenos::Muestra(dmMain()->Pref, QDate::currentDate()));
}

// Copies a Captura to the controls as it is, with no checks. Its counterpart is captura, which
// reads the same controls.
void TfrmParamEmpe::muestra(const ParametrosEmpenos::Captura &c)
{
    edPlazoDM->setText(c.plazoDM);
    edDiasLiq->setText(c.diasLiq);
    edPorcAvaluo->setText(c.porcAvaluo);
    chkIncDiaIni->setChecked(c.incDiaIni);
    chkForzaIntereses->setChecked(c.forzaInteresesNoCob);
    chkBoletasFoliadas->setChecked(c.boletasFoliadas);
    chkContGenInt->setChecked(c.contGenInt);
    // The buttons are exclusive, so setting one releases the others. Muestra delivers only 1, 7,
    // 15 or 30, hence one of the four ends up selected.
    rbDiario->setChecked(c.pzoPagos == 1);
    rbSemanal->setChecked(c.pzoPagos == 7);
    rbQuincenal->setChecked(c.pzoPagos == 15);
    rbMensual->setChecked(c.pzoPagos == 30);
    chkDescuento->setChecked(c.descuento);
    edDescEmpe->setText(c.porcDescuento);
    chkDiaSemana->setChecked(c.porDia);
    cbDiaSemana->setCurrentIndex(c.dia);
    chkPrimerMes->setChecked(c.primerMes);
    edFecVigProm->setText(c.fecha);
    chkDesglosarIva->setChecked(c.desglosarIva);
    chkPermResp->setChecked(c.permResponsables);
    chkPermCajero->setChecked(c.permCajeros);
    edPzoCheque->setText(c.pzoCheque);
    edComDiaCheq->setText(c.comDiaCheq);
    edComMenCheq->setText(c.comMenCheq);
    edPzoDMCheq->setText(c.pzoDMCheq);
    // setChecked above did not run the click handlers, so the dependent controls are brought into
    // step here.
    habilita();
}

// Takes the texts just as typed, numbers included; telling whether they are valid is left to
// Acepta.
ParametrosEmpenos::Captura TfrmParamEmpe::captura() const
{
    ParametrosEmpenos::Captura c;
    c.plazoDM = edPlazoDM->text();
    c.diasLiq = edDiasLiq->text();
    c.porcAvaluo = edPorcAvaluo->text();
    c.incDiaIni = chkIncDiaIni->isChecked();
    c.forzaInteresesNoCob = chkForzaIntereses->isChecked();
    c.boletasFoliadas = chkBoletasFoliadas->isChecked();
    c.contGenInt = chkContGenInt->isChecked();
    // 0 means that no button is selected, a value Acepta refuses.
    c.pzoPagos = rbDiario->isChecked()      ? 1
                 : rbSemanal->isChecked()   ? 7
                 : rbQuincenal->isChecked() ? 15
                 : rbMensual->isChecked()   ? 30
                                            : 0;
    c.descuento = chkDescuento->isChecked();
    c.porcDescuento = edDescEmpe->text();
    c.porDia = chkDiaSemana->isChecked();
    // The index is -1 when no day is chosen, which Acepta refuses if the discount goes by day.
    c.dia = cbDiaSemana->currentIndex();
    c.primerMes = chkPrimerMes->isChecked();
    // The mask's blanks are not part of what was written.
    c.fecha = edFecVigProm->text() == QStringLiteral("//") ? QString() : edFecVigProm->text();
    c.desglosarIva = chkDesglosarIva->isChecked();
    c.permResponsables = chkPermResp->isChecked();
    c.permCajeros = chkPermCajero->isChecked();
    c.pzoCheque = edPzoCheque->text();
    c.comDiaCheq = edComDiaCheq->text();
    c.comMenCheq = edComMenCheq->text();
    c.pzoDMCheq = edPzoDMCheq->text();
    return c;
}

// Changes only what may be edited, never a value; clearing is done by the click handlers.
void TfrmParamEmpe::habilita()
{
    const bool descuento = chkDescuento->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{edDescEmpe, chkDiaSemana, cbDiaSemana, chkPrimerMes,
                                                       edFecVigProm, btCalendario})
        w->setEnabled(descuento);
    chkPermCajero->setEnabled(chkPermResp->isChecked());
}

// Switching the discount off empties its fields, so that switching it on again starts from
// nothing. Switching it on only enables them.
void TfrmParamEmpe::chkDescuentoClick()
{
    if (!chkDescuento->isChecked()) {
        edDescEmpe->clear();
        edFecVigProm->clear();
        // No day rather than Sunday: index 0 is a valid day and would be accepted without having
        // been chosen.
        cbDiaSemana->setCurrentIndex(-1);
        chkDiaSemana->setChecked(false);
        chkPrimerMes->setChecked(false);
    }
    habilita();
}

// The cashiers' right depends on the supervisors' one. Taking the latter away also unticks the
// former, so it does not come back by itself when the supervisors' box is ticked again.
void TfrmParamEmpe::chkPermRespClick()
{
    if (!chkPermResp->isChecked())
        chkPermCajero->setChecked(false);
    habilita();
}

void TfrmParamEmpe::btCalendarioClick()
{
    // The calendar opens on the date already written, or on today when the field is blank or
    // unreadable. If nothing is picked the field stays as it was.
    const QDate escrita = ParametrosEmpenos::LeeFecha(edFecVigProm->text());
    if (const auto elegida = EligeFecha(escrita.isValid() ? escrita : QDate::currentDate()))
        edFecVigProm->setText(elegida->toString(kFormatoFecha));
}

// Checks, then stores, then closes. Either failure returns false with the window open and the
// typed values in place, so they can be corrected or tried again.
bool TfrmParamEmpe::btAceptarClick()
{
    TdmMain &dm = *dmMain();
    // Acepta works on a copy of dm.Pref; the preferences in use change only inside Graba.
    const auto resultado = ParametrosEmpenos::Acepta(captura(), dm.Pref);
    if (const auto *rechazo = std::get_if<ParametrosEmpenos::Rechazo>(&resultado)) {
        apoyo::advierte(rechazo->texto);
        // The lookup is by object name, and a name that matches no child leaves the focus where it
        // is.
        if (auto *control = findChild<QWidget *>(rechazo->control))
            control->setFocus();
        return false;
    }
    // Graba has already told the user why it failed, so no message is added here.
    if (!ParametrosEmpenos::Graba(dm, std::get<Preferencias>(resultado)))
        return false;
    close();
    return true;
}

void TfrmParamEmpe::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window gets a show event each time it is shown again; the access level and the window size
    // are settled only on the first.
    if (m_mostrada)
        return;
    m_mostrada = true;
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);
    // Runs after the access level is applied, so the discount fields and the cashiers' box end up
    // as their governing boxes say.
    habilita();
    // A small screen: the room the program's windows have there (the main window's frame).
    const QRect zona = geometria::area();
    // Either dimension is enough: an area of 1024 by 600 maximizes the window, one of 1024 by 700
    // does not. The flag is added to the current state, keeping the others.
    if (zona.width() <= 800 || zona.height() <= 600)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Makes Enter move to the next enabled control of m_orden. With the discount off, Enter on
// chkDescuento skips the five disabled entries after it and lands on chkDesglosarIva.
bool TfrmParamEmpe::eventFilter(QObject *objeto, QEvent *evento)
{
    if (apoyo::esEnter(evento)) {
        const int i = m_orden.indexOf(static_cast<QWidget *>(objeto));
        // The test on i keeps an object outside the list, whose index is -1, from starting the
        // walk at the first control.
        for (int k = i + 1; i >= 0 && k < m_orden.size(); ++k) {
            if (m_orden[k]->isEnabled()) {
                m_orden[k]->setFocus();
                // Returning true consumes the key, so the control that had the focus does not act
                // on it as well.
                return true;
            }
        }
        // Past the last enabled entry the focus goes to Aceptar, or to Cerrar when Aceptar is
        // disabled.
        if (i >= 0) {
            (btAceptar->isEnabled() ? btAceptar : btCerrar)->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}
