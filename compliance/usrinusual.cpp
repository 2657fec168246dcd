/*
 * Shows one customer with the unusual operation about to be reported and saves it as one row.
 * AgregaUsuario builds the window, prepara fills it and queues the next step, and exec() then runs
 * that step: a prompt for the reason, or a countdown that ends by calling the same slot as the
 * button. That slot copies the prepared row m_fila, adds the reason and the chosen option, saves
 * it and only then sends the notices. Callers learn the result from m_agregado, set once the save
 * succeeds. The clock and the prompt are file-wide and replaceable.
 */
#include "compliance/usrinusual.h"

#include "common/dialogservice.h"
#include "compliance/screening/avisosoficial.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/captexto.h"
#include "shell/geometria.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcUsrInusual, "tavrin.compliance.usrinusual")

namespace {

using RegistroInusual::Opcion;

constexpr int kSegundosCuenta = 3;

// Shared by all windows of this class; a member left empty means the system's clock, and an empty
// g_pideMotivo the usual prompt.
TfrmUsrInusual::Reloj g_reloj;
TfrmUsrInusual::PideMotivo g_pideMotivo;

QDateTime ahora()
{
    return g_reloj.ahora ? g_reloj.ahora() : QDateTime::currentDateTime();
}

// Only the difference between two calls means anything, since the fallback timer starts at the
// first call. It is an elapsed timer and not the wall clock, so that setting the system time does
// not stretch or cut the countdown.
qint64 milisegundos()
{
    static QElapsedTimer desde = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return g_reloj.milisegundos ? g_reloj.milisegundos() : desde.elapsed();
}

QString textoCuenta(int restan)
{
    return QStringLiteral("Agregando Operación Inusual (%1)...").arg(restan);
}

QLabel *dato(QWidget *padre, const char *nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

void TfrmUsrInusual::ponReloj(const Reloj &reloj)
{
    g_reloj = reloj;
}

void TfrmUsrInusual::ponPideMotivo(PideMotivo pide)
{
    g_pideMotivo = std::move(pide);
}

TfrmUsrInusual::TfrmUsrInusual(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUsrInusual"));
    setWindowTitle(QStringLiteral("Agregar Usuario a Reporte de Operación Inusual"));
    pnCliente = new QGroupBox(this);
    pnCliente->setObjectName(QStringLiteral("pnCliente"));
    lbClave = dato(pnCliente, "lbClave");
    lbFecNacTit = new QLabel(QStringLiteral("Fec. Nac."), pnCliente);
    lbFecNac = dato(pnCliente, "lbFecNac");
    lbRFC = dato(pnCliente, "lbRFC");
    lbIdent = dato(pnCliente, "lbIdent");
    lbDireccion = dato(pnCliente, "lbDireccion");
    lbColonia = dato(pnCliente, "lbColonia");
    lbCiudad = dato(pnCliente, "lbCiudad");
    imgFoto = dato(pnCliente, "imgFoto");
    imgFirma = dato(pnCliente, "imgFirma");
    for (QLabel *img : {imgFoto, imgFirma}) {
        img->setFixedSize(120, 120);
        img->setScaledContents(true);
        img->setFrameShape(QFrame::Box);
    }
    auto *datos = new QFormLayout;
    datos->addRow(QStringLiteral("No. Interno:"), lbClave);
    datos->addRow(lbFecNacTit, lbFecNac);
    datos->addRow(QStringLiteral("R.F.C.:"), lbRFC);
    datos->addRow(QStringLiteral("Ident:"), lbIdent);
    datos->addRow(QStringLiteral("Dirección:"), lbDireccion);
    datos->addRow(QStringLiteral("Colonia:"), lbColonia);
    datos->addRow(QStringLiteral("Ciudad:"), lbCiudad);
    auto *cliente = new QHBoxLayout(pnCliente);
    cliente->addLayout(datos, 1);
    cliente->addWidget(imgFoto);
    cliente->addWidget(imgFirma);

    mmObservaciones = new QPlainTextEdit(this);
    mmObservaciones->setObjectName(QStringLiteral("mmObservaciones"));
    mmObservaciones->setReadOnly(true);
    mmMotivo = new QPlainTextEdit(this);
    mmMotivo->setObjectName(QStringLiteral("mmMotivo"));
    // The options all get this window as parent: radio buttons with the same parent exclude each
    // other, so ticking one in prepara clears the default set below.
    const auto opcion = [this](const char *nombre, const QString &texto) {
        auto *o = new QRadioButton(texto, this);
        o->setObjectName(QString::fromLatin1(nombre));
        return o;
    };
    optOpNormal = opcion("optOpNormal", QStringLiteral("Se considera como Operación Inusual de Normal (3 Días)"));
    optOp24Horas = opcion("optOp24Horas", QStringLiteral("Se considera como Operación Inusual de 24 Horas"));
    optOpPersBloq =
        opcion("optOpPersBloq", QStringLiteral("Se considera como Operación Inusual \"Persona Bloqueada\""));
    optPosibleInusual =
        opcion("optPosibleInusual", QStringLiteral("Se considera como Posible Operación Inusual de Normal (60 días)"));
    btAgregar = apoyo::boton(this, QStringLiteral("Agregar"), QStringLiteral("btAgregar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    connect(btAgregar, &QPushButton::clicked, this, &TfrmUsrInusual::btAgregarClick);
    connect(btCerrar, &QPushButton::clicked, this, &TfrmUsrInusual::btCerrarClick);

    auto *v = new QVBoxLayout(this);
    v->addWidget(pnCliente);
    v->addWidget(new QLabel(QStringLiteral("Descripción de la Alerta Operación:"), this));
    v->addWidget(mmObservaciones);
    v->addWidget(new QLabel(QStringLiteral("Motivo por él que se Considera como Operación Inusual:"), this));
    v->addWidget(mmMotivo);
    for (QRadioButton *o : {optOpNormal, optOp24Horas, optOpPersBloq, optPosibleInusual})
        v->addWidget(o);
    v->addLayout(apoyo::filaBotones({btAgregar, btCerrar}));
    optPosibleInusual->setChecked(true);
    // Ticks ten times a second while cuenta measures the real time, so a late tick does not add to
    // the wait and a new second shows within about a tenth.
    m_tictac.setInterval(100);
    connect(&m_tictac, &QTimer::timeout, this, &TfrmUsrInusual::cuenta);
    resize(720, 600);
    geometria::alMostrarse(this, parent);
}

TfrmUsrInusual::~TfrmUsrInusual()
{
    m_tictac.stop();
}

bool TfrmUsrInusual::AgregaUsuario(const QString &claveCliente, bool automatico, const QString &observacion,
                                   const QString &motivo, int clase, bool perRel, QWidget *parent)
{
    // When prepara refuses, the window is never shown and nothing has been queued. The result is
    // taken from m_agregado and not from the dialog's code.
    TfrmUsrInusual w(parent);
    if (!w.prepara(claveCliente, automatico, observacion, motivo, clase, perRel))
        return false;
    w.exec();
    return w.agregado();
}

// False comes back only for an automatic capture whose customer cannot be read or found. A manual
// one ignores the observation, reason and class passed in.
bool TfrmUsrInusual::prepara(const QString &claveCliente, bool automatico, const QString &observacion,
                             const QString &motivo, int clase, bool perRel)
{
    TdmMain &dm = *dmMain();
    m_perRel = perRel;
    m_fila = RegistroInusual::NuevaFila(dm, claveCliente, ahora());
    std::optional<RegistroInusual::Cliente> cliente;
    try {
        cliente = RegistroInusual::BuscaCliente(dm, claveCliente);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tCliente"));
        if (automatico)
            return false;
    }
    if (!cliente) {
        // An automatic capture cannot be answered by anyone: it says so and the caller goes on.
        if (automatico) {
            DialogService::actual().mensaje(QStringLiteral("No se encontró al Usuario ") + claveCliente +
                                                QStringLiteral("\ren la Empresa activa.\r\rNo se agregó la Operación "
                                                               "Inusual."),
                                            TipoMensaje::Advertencia);
            return false;
        }
        return true;
    }
    m_cliente = *cliente;
    pnCliente->setTitle(m_cliente.nombreCompleto);
    lbClave->setText(m_cliente.clave);
    lbFecNacTit->setText(m_cliente.personaMoral ? QStringLiteral("Fec. Const.") : QStringLiteral("Fec. Nac."));
    lbFecNac->setText(m_cliente.fecNac.toString(QStringLiteral("dd/MM/yyyy")));
    lbRFC->setText(m_cliente.rfc);
    lbIdent->setText(m_cliente.ident);
    lbDireccion->setText(m_cliente.direccion);
    lbColonia->setText(m_cliente.colonia);
    lbCiudad->setText(m_cliente.ciudad);
    cargaImagen(imgFoto, m_cliente.foto, true);
    cargaImagen(imgFirma, m_cliente.firma, false);

    Relevan::TRCT_Relevan &r = m_fila.relevan;
    if (automatico) {
        r.Observaciones = observacion;
        r.SubTipoRelev = 3;
        // Sistema is true for a blocked person alone, while Es24Horas below covers both that class
        // and Horas24. So Horas24 gives false and true, PersonaBloqueada true and true, and any
        // other class false and false with the normal option ticked.
        r.Sistema = clase == RegistroInusual::PersonaBloqueada;
        (clase == RegistroInusual::Horas24            ? optOp24Horas
         : clase == RegistroInusual::PersonaBloqueada ? optOpPersBloq
                                                      : optOpNormal)
            ->setChecked(true);
        r.Es24Horas = clase == RegistroInusual::Horas24 || clase == RegistroInusual::PersonaBloqueada;
        mmMotivo->setPlainText(motivo);
    } else {
        r.Observaciones = RegistroInusual::kDescripcionManual;
        r.SubTipoRelev = 8;
        r.Sistema = false;
    }
    mmObservaciones->setPlainText(r.Observaciones);
    // An automatic capture without a reason is asked for one as by hand, with the buttons.
    const bool sinMotivo = motivo.trimmed().isEmpty();
    if (automatico && !sinMotivo) {
        // Hiding the button is also a flag: btAgregarClick takes a hidden button to mean that
        // nobody can answer.
        btAgregar->hide();
        btCerrar->hide();
        // Queued so that it runs from the event loop of exec(), with the window already shown; a
        // direct call would open the progress window first.
        QMetaObject::invokeMethod(this, &TfrmUsrInusual::iniciaCuenta, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(this, &TfrmUsrInusual::pideMotivo, Qt::QueuedConnection);
    }
    return true;
}

void TfrmUsrInusual::cargaImagen(QLabel *destino, const QString &archivo, bool foto)
{
    const TdmMain &dm = *dmMain();
    const auto carga = [](const QString &ruta) {
        const QString ext = QFileInfo(ruta).suffix().toUpper();
        QImage img;
        img.load(ruta, ext == QLatin1String("JPG") ? "JPEG" : ext == QLatin1String("GIF") ? "GIF" : nullptr);
        return img;
    };
    // A named picture that cannot be loaded gets a second try with an empty name; when the name
    // was empty from the start that would repeat the same load, so it is skipped.
    QImage img = carga(RegistroInusual::RutaImagen(dm, archivo, foto));
    if (img.isNull() && !archivo.isEmpty())
        img = carga(RegistroInusual::RutaImagen(dm, QString(), foto));
    if (img.isNull()) {
        QApplication::beep();
        destino->clear();
        return;
    }
    destino->setPixmap(QPixmap::fromImage(img));
}

void TfrmUsrInusual::pideMotivo()
{
    const QString mensaje = QStringLiteral("\rSe va a agregar al Usuario:\r\r") + m_cliente.nombreCompleto +
                            QStringLiteral("\r\ra las Operaciones Inusuales para Reportar.");
    QString texto;
    const QString titulo = QStringLiteral("Registrar Motivo");
    const QString indicacion = QStringLiteral("Indique el Motivo por el que se considera Inusual: ");
    const bool aceptado = g_pideMotivo ? g_pideMotivo(texto, titulo, mensaje, indicacion)
                                       : frmCapTexto()->CapturaTexto(texto, titulo, mensaje, indicacion);
    // Nothing is saved here. With the reason given, the focus goes to the options as the next
    // thing to choose; after a cancel the window stays open and the reason can be typed in its
    // box.
    if (aceptado) {
        mmMotivo->setPlainText(texto);
        optOpNormal->setFocus();
    } else {
        mmMotivo->setFocus();
    }
}

void TfrmUsrInusual::iniciaCuenta()
{
    frmMensaje()->MuestraMensaje(textoCuenta(kSegundosCuenta));
    // The progress window already says 3, which matches zero elapsed seconds, so cuenta has
    // nothing to rewrite until the first second is over.
    m_mostrado = 0;
    m_inicio = milisegundos();
    m_tictac.start();
}

void TfrmUsrInusual::cuenta()
{
    // With 1250 ms gone this gives 1 and the text shows 2. The cap keeps the number from going
    // below zero after a delay: 5200 ms would be 5 seconds, is cut to 3 and shows 0.
    const int segundos = int(qMin<qint64>((milisegundos() - m_inicio) / 1000, kSegundosCuenta));
    if (segundos != m_mostrado) {
        m_mostrado = segundos;
        frmMensaje()->PonMensaje(textoCuenta(kSegundosCuenta - segundos));
    }
    if (segundos < kSegundosCuenta)
        return;
    // Stopped before the save, because a modal message shown there runs its own event loop, in
    // which further ticks would call the slot again. It also tells done() that the progress window
    // needs no closing.
    m_tictac.stop();
    frmMensaje()->close();
    btAgregarClick();
}

Opcion TfrmUsrInusual::opcion() const
{
    if (optOp24Horas->isChecked())
        return Opcion::Horas24;
    if (optOpPersBloq->isChecked())
        return Opcion::PersBloq;
    if (optOpNormal->isChecked())
        return Opcion::Normal;
    if (optPosibleInusual->isChecked())
        return Opcion::PosibleInusual;
    return Opcion::Ninguna;
}

void TfrmUsrInusual::btAgregarClick()
{
    TdmMain &dm = *dmMain();
    // isHidden() is true only after an explicit hide(), so a window not yet on screen is not
    // mistaken for an automatic one. An automatic capture that had to ask for its reason keeps its
    // buttons and counts as manual here.
    const bool automatico = btAgregar->isHidden();
    const QString motivo = mmMotivo->toPlainText();
    if (motivo.trimmed().isEmpty()) {
        apoyo::advierte(RegistroInusual::kSinMotivo);
        mmMotivo->setFocus();
        return;
    }
    // Works on a copy, so when the save fails m_fila is still as prepared and a second attempt
    // with another option starts from it.
    RegistroInusual::Fila fila = m_fila;
    fila.relevan.Motivo = motivo;
    const Opcion elegida = opcion();
    RegistroInusual::AplicaOpcion(fila, elegida, ahora().date());
    try {
        m_numero = RegistroInusual::Graba(dm, fila);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
        // Nobody can press a button of an automatic capture: it ends without a row.
        if (automatico)
            reject();
        return;
    }
    m_agregado = true;
    m_fila = fila;
    mmObservaciones->setPlainText(fila.relevan.Observaciones);

    // After the commit: the journal, the officer's notice and the printed notice.
    try {
        // The saved row is read back by its number, since the journal takes an open dataset. The
        // three steps share one try, so a database error in one skips those after it.
        db::Dataset alerta(dm.dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tRelevan")));
        alerta.setFilter(db::Filter::eq(QStringLiteral("NoRelevan"), m_numero));
        alerta.open();
        if (!alerta.eof() && !dm.GrabaBitacora(alerta, 0, dm.ClaveEmpActual))
            qCWarning(lcUsrInusual).noquote() << "La alerta" << m_numero << "no quedó en la bitácora";
        AvisosOficial::EnviaAvisoAlerta(dm, AvisosOficial::kAsuntoDeteccion, m_numero, m_cliente.nombreCompleto,
                                          m_cliente.clave);
        // The printed notice follows the option ticked on the window, not the class passed in, and
        // is left out when perRel was given.
        if (elegida == Opcion::PersBloq && !m_perRel)
            RegistroInusual::Imprime(dm, RegistroInusual::ArmaAviso(dm, m_cliente.clave, fila.relevan.FechaDetec));
    } catch (const db::DbError &e) {
        // The row is saved; what follows it is only logged.
        qCWarning(lcUsrInusual).noquote() << "Después de grabar la alerta" << m_numero << ":" << e.message();
    }
    accept();
}

// Accepting, rejecting and closing the window all end here, so the countdown is stopped whichever
// of them is used.
void TfrmUsrInusual::done(int resultado)
{
    // A countdown cut short by closing the window takes its progress window with it.
    if (m_tictac.isActive()) {
        m_tictac.stop();
        frmMensaje()->close();
    }
    QDialog::done(resultado);
}

void TfrmUsrInusual::btCerrarClick()
{
    reject();
}

// Opens over whichever window of the program is active, or without a parent when none is.
bool AltaInusualVentana::AgregaUsuario(const QString &claveCliente, bool automatico, const QString &observacion,
                                       const QString &motivo, int clase, bool perRel)
{
    return TfrmUsrInusual::AgregaUsuario(claveCliente, automatico, observacion, motivo, clase, perRel,
                                         QApplication::activeWindow());
}

