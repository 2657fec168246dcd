/*
 * Asks for a period and for one customer or all of them, has RelacionEmpenos vet the answers
 * against the database and then passes them on to be printed. The chosen customer's key lives in
 * m_cliente: ponCliente writes it, and btImprimirClick reads it while rbUno is checked. The search
 * box and its button both lead to btClientesClick, which goes through the installed search
 * function. Printing keeps a fixed order of both dates, the period check and the report, and a
 * refusal on the way ends it with false.
 */
#include "pawn/rptempeclte.h"

#include "pawn/relacionempenos.h"
#include "pawn/ventanasempeno.h"

#include "cash/campofecha.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

// The static is made at the first call and handed out by reference, so the search is installed by
// assigning to the result. Until then it is an empty std::function, which btClientesClick tests
// before calling it.
std::function<QString(QWidget *, const QString &)> &TfrmRptEmpeClte::buscaUsuario()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}

TfrmRptEmpeClte::TfrmRptEmpeClte(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRptEmpeClte"));
    setWindowTitle(QStringLiteral("Relación de Empeños por Cliente"));
    // Closing deletes the window, so it must be created with new, and pointers to it are dead
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    auto *fechas = new QGridLayout;
    // The rows given here, 0 and 1, are the ones the label lookups below go to.
    CampoFecha::Crea(this, fechas, 0, edFecIni, btFecIni);
    CampoFecha::Crea(this, fechas, 1, edFecFin, btFecFin);
    // The shared field names itself "Fecha:": each of ours says which one it is.
    if (auto *l =
            qobject_cast<QLabel *>(fechas->itemAtPosition(0, 0) ? fechas->itemAtPosition(0, 0)->widget() : nullptr))
        l->setText(QStringLiteral("Fecha Inicial:"));
    if (auto *l =
            qobject_cast<QLabel *>(fechas->itemAtPosition(1, 0) ? fechas->itemAtPosition(1, 0)->widget() : nullptr))
        l->setText(QStringLiteral("Fecha Final:"));
    edFecIni->setObjectName(QStringLiteral("edFecIni"));
    edFecFin->setObjectName(QStringLiteral("edFecFin"));
    principal->addLayout(fechas);
    rbTodos = new QRadioButton(QStringLiteral("&Todos los Usuarios:"), this);
    rbUno = new QRadioButton(QStringLiteral("&Un solo Usuario:"), this);
    principal->addWidget(rbTodos);
    principal->addWidget(rbUno);
    auto *busca = new QHBoxLayout;
    edBuscaUsuario = new QLineEdit(this);
    edBuscaUsuario->setObjectName(QStringLiteral("edBuscaUsuario"));
    edBuscaUsuario->installEventFilter(this);
    btClientes = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btClientes"));
    busca->addWidget(edBuscaUsuario, 1);
    busca->addWidget(btClientes);
    principal->addLayout(busca);
    lbUsuario = new QLabel(this);
    lbUsuario->setObjectName(QStringLiteral("lbUsuario"));
    principal->addWidget(lbUsuario);
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));

    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // rbTodos toggles on either choice.
    connect(rbTodos, &QRadioButton::toggled, this, &TfrmRptEmpeClte::habilitaUsuario);
    connect(btClientes, &QPushButton::clicked, this, &TfrmRptEmpeClte::btClientesClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRptEmpeClte::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btFecIni, &QPushButton::clicked, this, [this] { CampoFecha::Elige(preguntas, edFecIni); });
    connect(btFecFin, &QPushButton::clicked, this, [this] { CampoFecha::Elige(preguntas, edFecFin); });

    const QDate hoy = QDate::currentDate();
    // Proposes the current month up to today: on the 17th, a period of 17 days.
    CampoFecha::Pon(edFecIni, QDate(hoy.year(), hoy.month(), 1));
    CampoFecha::Pon(edFecFin, hoy);
    rbTodos->setChecked(true);
    habilitaUsuario();
}

// Changes just the enabled state. m_cliente and the label's text stay, so going back to rbUno
// finds the same customer chosen.
void TfrmRptEmpeClte::habilitaUsuario()
{
    const bool uno = rbUno->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{edBuscaUsuario, btClientes, lbUsuario})
        w->setEnabled(uno);
}

// Enter is consumed even when the box is blank and only beeps, so it does not go on to the dialog,
// where it could press a button.
bool TfrmRptEmpeClte::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edBuscaUsuario && evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (edBuscaUsuario->text().trimmed().isEmpty())
            QApplication::beep();
        else
            btClientesClick();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// The typed text is cleared whatever the outcome. An empty key, from a search without a choice or
// with no function installed, leaves the earlier customer in place.
void TfrmRptEmpeClte::btClientesClick()
{
    const QString clave = buscaUsuario() ? buscaUsuario()(this, edBuscaUsuario->text()) : QString();
    edBuscaUsuario->clear();
    if (clave.isEmpty()) {
        QApplication::beep();
        return;
    }
    ponCliente(clave);
}

void TfrmRptEmpeClte::ponCliente(const QString &clave)
{
    TdmMain &dm = *dmMain();
    m_cliente = clave;
    lbUsuario->clear();
    try {
        if (const auto c = VentanasEmpeno::LeeCliente(dm, clave))
            lbUsuario->setText(c->conIdent());
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

// LeeFecha answers with a variant: a QString is the refusal to show, a QDate the date read.
// `fecha` is written on success alone.
bool TfrmRptEmpeClte::validaFecha(QLineEdit *ed, bool inicial, QDate &fecha)
{
    const auto leida = RelacionEmpenos::LeeFecha(ed->text(), inicial);
    if (const QString *rechazo = std::get_if<QString>(&leida)) {
        apoyo::advierte(*rechazo);
        ed->setFocus();
        return false;
    }
    fecha = std::get<QDate>(leida);
    return true;
}

bool TfrmRptEmpeClte::btImprimirClick()
{
    QDate inicial, final;
    // A refused first date stops before the second is read, so the user gets one warning and the
    // focus stays on that field.
    if (!validaFecha(edFecIni, true, inicial) || !validaFecha(edFecFin, false, final))
        return false;
    TdmMain &dm = *dmMain();
    // Under rbTodos the key goes out empty, even if m_cliente still holds a customer chosen
    // earlier.
    const QString cliente = rbUno->isChecked() ? m_cliente : QString();
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Preparando Información..."));
    std::optional<QString> rechazo;
    try {
        rechazo = RelacionEmpenos::RevisaPeriodo(dm, inicial, final, cliente, lbUsuario->text());
    } catch (const db::DbError &e) {
        // Closed here and again on the normal path, so the progress window is gone before a
        // message opens.
        progreso->close();
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    progreso->close();
    if (rechazo) {
        apoyo::advierte(*rechazo);
        edFecIni->setFocus();
        return false;
    }
    return RelacionEmpenos::ImprimePorCliente(dm, inicial, final, edFecIni->text(), edFecFin->text(), cliente,
                                              archivoPdf);
}
