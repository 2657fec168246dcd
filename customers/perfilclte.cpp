/*
 * Captures the customer's initial profile in a modal form, checks it and saves it. Abre loads the
 * name and any earlier profile, and muestra copies that profile into the controls. btGrabarClick
 * then asks for confirmation, validates the entries into a fresh Datos and passes them to
 * PerfilInicial::Graba. Abre must come first, because saving depends on FClave, FCaptura and
 * FExistente, which it sets. The form closes as accepted only after a save without a database
 * error.
 */
#include "customers/perfilclte.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/primerafila.h"
#include "shell/confirma.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QRadioButton *opcion(QWidget *padre, const QString &texto, const QString &nombre)
{
    auto *r = new QRadioButton(texto, padre);
    r->setObjectName(nombre);
    return r;
}

QLineEdit *campo(QWidget *padre, const QString &nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(nombre);
    return e;
}

// A group of two options, the second with a text box shown only while it is chosen.
QGroupBox *grupoRecursos(QWidget *padre, const QString &titulo, QRadioButton *activ, QRadioButton *otro,
                         QLineEdit *texto)
{
    auto *g = new QGroupBox(titulo, padre);
    auto *l = new QVBoxLayout(g);
    l->addWidget(activ);
    auto *h = new QHBoxLayout;
    h->addWidget(otro);
    h->addWidget(texto, 1);
    l->addLayout(h);
    // Radio buttons exclude one another only under the same parent, so each pair has to end up
    // inside its own box. Directly on the dialog, origin and destination would act as a single set
    // of four and only one could be chosen.
    activ->setParent(g);
    otro->setParent(g);
    texto->setParent(g);
    // Matches the unticked state of the option: toggled fires only on a change, so nothing else
    // would hide the box at the start.
    texto->hide();
    QObject::connect(otro, &QRadioButton::toggled, texto, [texto](bool si) {
        texto->setVisible(si);
        if (si)
            texto->setFocus();
    });
    return g;
}

} // namespace

TfrmPerfilClte::TfrmPerfilClte(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPerfilClte"));
    setWindowTitle(QStringLiteral("Perfil Inicial del Usuario"));
    auto *raiz = new QVBoxLayout(this);
    auto *pnCliente = new QGroupBox(QStringLiteral("Cliente"), this);
    lbCliente = new QLabel(pnCliente);
    lbCliente->setObjectName(QStringLiteral("lbCliente"));
    (new QVBoxLayout(pnCliente))->addWidget(lbCliente);
    raiz->addWidget(pnCliente);

    auto *montos = new QFormLayout;
    edNumOps = campo(this, QStringLiteral("edNumOps"));
    edPromedio = campo(this, QStringLiteral("edPromedio"));
    edMaximo = campo(this, QStringLiteral("edMaximo"));
    const QString dolares = QStringLiteral("\n(en Dólares Americanos o su equivalente)");
    montos->addRow(QStringLiteral("No. de Operaciones a realizar por mes:"), edNumOps);
    montos->addRow(QStringLiteral("Monto Promedio estimado por mes:") + dolares, edPromedio);
    montos->addRow(QStringLiteral("Monto Máximo a operar por mes:") + dolares, edMaximo);
    raiz->addLayout(montos);

    gbTipo = new QGroupBox(QStringLiteral("Tipo de Operación más común:"), this);
    gbTipo->setObjectName(QStringLiteral("gbTipo"));
    auto *lt = new QHBoxLayout(gbTipo);
    rbCompra = opcion(gbTipo, QStringLiteral("Compra"), QStringLiteral("rbCompra"));
    rbVenta = opcion(gbTipo, QStringLiteral("Venta"), QStringLiteral("rbVenta"));
    rbAmbas = opcion(gbTipo, QStringLiteral("Ambas"), QStringLiteral("rbAmbas"));
    for (QRadioButton *r : {rbCompra, rbVenta, rbAmbas})
        lt->addWidget(r);
    raiz->addWidget(gbTipo);

    gbInstrumento = new QGroupBox(QStringLiteral("Naturaleza de las Operaciones (más común)"), this);
    auto *li = new QVBoxLayout(gbInstrumento);
    // The order fixes the stored code, which is the position plus one: "Cheques de Viajero", at
    // index 2, is saved as 3. Reordering the captions would change the meaning of profiles already
    // saved.
    const char *instrumentos[5] = {"Billete o Efectivo", "Documento", "Cheques de Viajero", "Monedas de Oro",
                                   "Monedas de Plata"};
    for (int i = 0; i < 5; ++i) {
        rbInst[i] = opcion(gbInstrumento, QString::fromUtf8(instrumentos[i]), QStringLiteral("rbInst%1").arg(i + 1));
        li->addWidget(rbInst[i]);
    }
    raiz->addWidget(gbInstrumento);

    rbOrigenActiv = opcion(this, QStringLiteral("De la Actividad a la que se dedica"), QStringLiteral("rbOrigenActiv"));
    rbOtroOrigen = opcion(this, QStringLiteral("Otro Origen:"), QStringLiteral("rbOtroOrigen"));
    edOtroOrigen = campo(this, QStringLiteral("edOtroOrigen"));
    raiz->addWidget(grupoRecursos(this, QStringLiteral("Origen de los Recursos que operará "), rbOrigenActiv,
                                  rbOtroOrigen, edOtroOrigen));
    rbDestinoActiv =
        opcion(this, QStringLiteral("Para la Actividad a la que se dedica"), QStringLiteral("rbDestinoActiv"));
    rbOtroDestino = opcion(this, QStringLiteral("Otro Destino:"), QStringLiteral("rbOtroDestino"));
    edOtroDestino = campo(this, QStringLiteral("edOtroDestino"));
    raiz->addWidget(grupoRecursos(this, QStringLiteral("Destino de los Recursos que operará "), rbDestinoActiv,
                                  rbOtroDestino, edOtroDestino));

    btGrabar = new QPushButton(QStringLiteral("&Grabar"), this);
    btGrabar->setObjectName(QStringLiteral("btGrabar"));
    btCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    btCerrar->setObjectName(QStringLiteral("btCerrar"));
    // In a QDialog, Enter inside a text box presses an auto-default button. Turning that off
    // leaves Enter free to move through the amounts, as connected below.
    btGrabar->setAutoDefault(false);
    btCerrar->setAutoDefault(false);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(btGrabar);
    botones->addWidget(btCerrar);
    raiz->addLayout(botones);

    connect(btGrabar, &QPushButton::clicked, this, &TfrmPerfilClte::btGrabarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);
    connect(edNumOps, &QLineEdit::returnPressed, edPromedio, [this] { edPromedio->setFocus(); });
    connect(edPromedio, &QLineEdit::returnPressed, edMaximo, [this] { edMaximo->setFocus(); });
    // Enter in the last amount goes to the first enabled instrument, or to the close button if
    // none is enabled.
    connect(edMaximo, &QLineEdit::returnPressed, this, [this] {
        for (QRadioButton *r : rbInst)
            if (r->isEnabled()) {
                r->setFocus();
                return;
            }
        btCerrar->setFocus();
    });
}

// The form lives on the stack for the length of the call and is not shown when Abre fails. The
// caller is not told whether anything was saved.
void TfrmPerfilClte::MuestraPerfilInicial(const QString &claveCliente, bool captura, QWidget *owner)
{
    TfrmPerfilClte ventana(owner);
    if (!ventana.Abre(claveCliente, captura))
        return;
    ventana.exec();
}

// Returns false if the customer does not exist or a query fails; only the second shows a message.
bool TfrmPerfilClte::Abre(const QString &claveCliente, bool captura)
{
    FClave = claveCliente;
    FCaptura = captura;
    TdmMain &dm = *dmMain();
    try {
        const auto c = db::primeraFila(dm.dbMain(),
                                       QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente "
                                                      "WHERE NumEmp = ? AND ClaveCliente = ?"),
                                       {dm.EmpresaActiva, claveCliente}, QStringLiteral("tCliente"));
        if (!c)
            return false;
        QStringList partes;
        // Blank parts are skipped so that no double spaces appear: "Ana", "" and "Ruiz" give "Ana
        // Ruiz".
        for (const QVariant &p : *c)
            if (!p.toString().trimmed().isEmpty())
                partes << p.toString().trimmed();
        FNombre = partes.join(u' ');
        lbCliente->setText(FNombre);
        FExistente = PerfilInicial::Lee(dm.EmpresaActiva, claveCliente);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tPerfilCltes"));
        return false;
    }
    // A profile the system made is not the customer's declaration: the form starts empty and
    // the row gives way only when the captured one is saved.
    if (FExistente && !(FCaptura && FExistente->Sistema))
        muestra(FExistente->datos);
    // Comes after muestra, because ticking an "Otro" option there sends the focus to its text box.
    gbTipo->setFocus();
    return true;
}

// Copies a stored profile into the controls, using the same codes that btGrabarClick writes.
// Ticking an "Otro" option fires the toggled handler, which reveals its description.
void TfrmPerfilClte::muestra(const PerfilInicial::Datos &d)
{
    rbCompra->setChecked(d.TipoMComun == u'C');
    rbVenta->setChecked(d.TipoMComun == u'V');
    rbAmbas->setChecked(d.TipoMComun == u'B');
    edNumOps->setText(QString::number(d.NumOps));
    // Fixed notation with two decimals; the default format would turn 1500000 into "1.5e+06".
    edMaximo->setText(QString::number(d.MontoAcEqDll, 'f', 2));
    edPromedio->setText(QString::number(d.PromedioDlls, 'f', 2));
    // A code outside 1 to 5 would index past rbInst; it leaves no instrument ticked, and saving
    // then asks for one.
    if (d.Instrumento >= 1 && d.Instrumento <= 5)
        rbInst[d.Instrumento - 1]->setChecked(true);
    (d.OrigenActiv ? rbOrigenActiv : rbOtroOrigen)->setChecked(true);
    edOtroOrigen->setText(d.OrigenRecs);
    (d.DestinoActiv ? rbDestinoActiv : rbOtroDestino)->setChecked(true);
    edOtroDestino->setText(d.DestinoRecs);
}

// Shows the warning and puts the focus on the control to correct. It does not stop the save by
// itself: each caller has to return straight after it.
bool TfrmPerfilClte::rechaza(const QString &texto, QWidget *foco)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
    foco->setFocus();
    return false;
}

// Confirmation comes first, then the checks from the top of the form down, stopping at the first
// that fails. The values gather in a local Datos and are written only at the end, so an early
// return changes nothing stored and keeps the form open with what was typed.
void TfrmPerfilClte::btGrabarClick()
{
    // The same test as in Abre: during capture, a profile made by the system counts as none, so
    // the user is asked about saving and not about updating.
    const bool hay = FExistente && !(FCaptura && FExistente->Sistema);
    const QString texto =
        hay ? QStringLiteral("El Usuario: \r\r") + FNombre + QStringLiteral("\r\rYa tiene un Perfil Inicial.")
            : QStringLiteral("Se grabará el Perfil Inicial del Usuario: \r\r") + FNombre +
                  QStringLiteral("\r\rEsto no afectará a las Operaciones anteriores\rque haya tenido.");
    const QString pregunta = hay ? QStringLiteral("¿Esta seguro que desea Actualizarlo?")
                                 : QStringLiteral("¿Esta seguro que desea Grabarlo?");
    if (!frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Cambios"), texto, pregunta, false, true, 65535, 0,
                                     8388608)) {
        btCerrar->setFocus();
        return;
    }
    PerfilInicial::Datos d;
    if (rbCompra->isChecked())
        d.TipoMComun = u'C';
    else if (rbVenta->isChecked())
        d.TipoMComun = u'V';
    else if (rbAmbas->isChecked())
        d.TipoMComun = u'B';
    else {
        rechaza(QStringLiteral("Debe seleccionar el Tipo de Operación más común."), rbCompra);
        return;
    }
    bool ok = false;
    // toInt clears ok for a blank box, for text and for a decimal such as "12.5", so these are
    // told apart from a typed 0.
    d.NumOps = edNumOps->text().trimmed().toInt(&ok);
    if (!ok) {
        rechaza(QStringLiteral("El Número de Operaciones a realizar por mes\rdebe ser numérico."), edNumOps);
        return;
    }
    // Zero is refused as well as negative numbers.
    if (d.NumOps <= 0) {
        rechaza(QStringLiteral("El Número de Operaciones a realizar por mes\rno puede ser negativo."), edNumOps);
        return;
    }
    // 60 passes without a question and 61 asks. Over a month of 30 days, 60 is exactly the two
    // operations a day that the message mentions. Answering yes continues with the remaining
    // checks.
    if (d.NumOps > 60 &&
        !DialogService::actual().confirma(QStringLiteral("Esta registrando que el Usuario\roperará en promedio\rmás de "
                                                         "dos veces diarias.\r\r¿Esta seguro que la información es "
                                                         "correcta?"))) {
        edNumOps->setFocus();
        return;
    }
    d.PromedioDlls = edPromedio->text().trimmed().toDouble(&ok);
    if (!ok) {
        rechaza(QStringLiteral("Monto Promedio por mes\rdebe ser numérico."), edPromedio);
        return;
    }
    if (d.PromedioDlls <= 0) {
        rechaza(QStringLiteral("Monto Promedio por mes\rno puede ser negativo."), edPromedio);
        return;
    }
    d.MontoAcEqDll = edMaximo->text().trimmed().toDouble(&ok);
    if (!ok) {
        rechaza(QStringLiteral("El Monto Máximo a operar por mes\rdebe ser numérico."), edMaximo);
        return;
    }
    if (d.MontoAcEqDll <= 0) {
        rechaza(QStringLiteral("El Monto Máximo a operar por mes\rno puede ser negativo."), edMaximo);
        return;
    }
    // With 10 operations and an average of 500, the maximum must be at least 5000: 4999.99 is
    // refused and 5000 accepted.
    if (d.MontoAcEqDll < d.NumOps * d.PromedioDlls) {
        rechaza(QStringLiteral("El Monto Máximo a operar por mes\rdebe ser igual o mayor que el Número de Operaciones "
                               "multiplicado\rpor el Monto Promedio."),
                edMaximo);
        return;
    }
    // Turns the ticked position back into the code 1 to 5 that muestra reads. The check that
    // follows takes 0 as nothing chosen, so it depends on a new Datos starting with Instrumento at
    // 0.
    for (int i = 0; i < 5; ++i)
        if (rbInst[i]->isChecked())
            d.Instrumento = i + 1;
    if (d.Instrumento == 0) {
        rechaza(QStringLiteral("Debe seleccionar Instrumento Monetario."), rbInst[0]);
        return;
    }
    // A new form opens with neither option ticked, and without this check that would pass for the
    // "Otro" option, since only rbOrigenActiv is read below.
    if (!rbOrigenActiv->isChecked() && !rbOtroOrigen->isChecked()) {
        rechaza(QStringLiteral("Debe Indicar el Origen de los Recursos."), rbOrigenActiv);
        return;
    }
    d.OrigenActiv = rbOrigenActiv->isChecked();
    // The text is taken whichever option is ticked, but it is required only when the origin is not
    // the customer's activity.
    d.OrigenRecs = edOtroOrigen->text().trimmed();
    if (!d.OrigenActiv && d.OrigenRecs.isEmpty()) {
        rechaza(QStringLiteral("Debe describir el \"Otro\" Origen de los Recursos."), edOtroOrigen);
        return;
    }
    if (!rbDestinoActiv->isChecked() && !rbOtroDestino->isChecked()) {
        rechaza(QStringLiteral("Debe Indicar el Destino de los Recursos."), rbDestinoActiv);
        return;
    }
    // Follows the same rule as the origin: false means "Otro", and then the description may not be
    // blank.
    d.DestinoActiv = rbDestinoActiv->isChecked();
    d.DestinoRecs = edOtroDestino->text().trimmed();
    if (!d.DestinoActiv && d.DestinoRecs.isEmpty()) {
        rechaza(QStringLiteral("Debe describir el \"Otro\" Destino de los Recursos."), edOtroDestino);
        return;
    }
    TdmMain &dm = *dmMain();
    try {
        // The level is worked out from the number of operations, the maximum amount and the
        // customer's activity. It sits inside the try so that a database error here also ends in
        // the message, before anything is saved.
        const short nivel = PerfilInicial::NivelTransaccional(dm, d.NumOps, d.MontoAcEqDll,
                                                              PerfilInicial::ClaveActividad(dm.EmpresaActiva, FClave));
        // Graba also receives the earlier profile and the capture flag, the two values that
        // decided above whether this was announced as a new profile or an update.
        PerfilInicial::Graba(dm.dbMain(), dm.EmpresaActiva, FClave, d, nivel, FExistente, FCaptura,
                             PerfilInicial::FechaInicial(dm.FechaIniOps), QDate::currentDate());
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tPerfilCltes"));
        return;
    }
    // Not reached after a database error, so the form stays open with its entries and the save can
    // be tried again.
    accept();
}
