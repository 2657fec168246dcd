/*
 * Lets the user pick a month and has its history database made. The month and year controls give a
 * period, archivo() turns it into a file name, and the label follows each change. Copying checks
 * that the main database is open, asks before replacing a file that exists, and then hands the
 * same period to Respaldo::CreaHistorial, whose result decides the return value.
 */
#include "interchange/pasehist.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/database.h"
#include "interchange/respaldo.h"
#include "platform/reportes/componentereporte.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmPaseHist::TfrmPaseHist(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmPaseHist"));
    setWindowTitle(QStringLiteral("Pasar a Base de Datos de Historial, Años Anteriores"));
    // The pause is a replaceable function, so a caller can shorten it or clear it; btCopiarClick
    // tests it before the call.
    espera = [](int segundos) { esperaSegundos(segundos); };
    cbMes = new QComboBox(this);
    cbMes->setObjectName(QStringLiteral("cbMes"));
    for (const char *mes : {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO", "SEPTIEMBRE",
                            "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"})
        cbMes->addItem(QString::fromLatin1(mes));
    edAnio = new QSpinBox(this);
    edAnio->setObjectName(QStringLiteral("edAnio"));
    edAnio->setRange(1990, 2100);
    lbArchivo = new QLabel(this);
    lbArchivo->setObjectName(QStringLiteral("lbArchivo"));
    lbArchivo->setFrameShape(QFrame::Panel);
    btCopiar = apoyo::boton(this, QStringLiteral("&Copiar"), QStringLiteral("btCopiar"));
    apoyo::ponHint(btCopiar, QStringLiteral("Copiar la información en el disco y carpeta seleccionados| "));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    apoyo::ponHint(btCerrar, QStringLiteral("Cerrar la ventana de Copia de Información| "));
    auto *capas = new QVBoxLayout(this);
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Período:"), this));
    periodo->addWidget(cbMes);
    periodo->addWidget(edAnio);
    periodo->addStretch();
    capas->addLayout(periodo);
    capas->addWidget(new QLabel(QStringLiteral("Archivo:"), this));
    capas->addWidget(lbArchivo);
    capas->addLayout(apoyo::filaBotones({btCopiar, btCerrar}));
    const auto muestra = [this] { lbArchivo->setText(archivo()); };
    connect(cbMes, &QComboBox::currentIndexChanged, this, muestra);
    connect(edAnio, &QSpinBox::valueChanged, this, muestra);
    connect(btCopiar, &QPushButton::clicked, this, [this] { btCopiarClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(420, 160);
}

void TfrmPaseHist::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows keep the period the user left, since FormShow sets FMostrada.
    if (!FMostrada)
        FormShow();
}

void TfrmPaseHist::FormShow()
{
    FMostrada = true;
    // The period proposed is the month before FHoy: in January, addMonths(-1) goes back to
    // December of the year before, so the list index is 12 - 1 = 11. PonHoy has an effect here
    // only when called earlier.
    const QDate anterior = FHoy.addMonths(-1);
    edAnio->setValue(anterior.year());
    cbMes->setCurrentIndex(anterior.month() - 1);
    // Set by hand because the two controls signal only a change of value; a period equal to the
    // one already there would leave the label without text.
    lbArchivo->setText(archivo());
}

QString TfrmPaseHist::archivo() const
{
    return Respaldo::NombreHistorial(edAnio->value(), cbMes->currentIndex() + 1);
}

bool TfrmPaseHist::btCopiarClick()
{
    DialogService &dialogos = DialogService::actual();
    if (!db::Database::isOpen(db::names::Main)) {
        dialogos.mensaje(QStringLiteral("No es posible realizar el Proceso\rporqué la Base de Datos se encuentra "
                                        "bloqueada.\r\rDeberá intentarlo más tarde"),
                         TipoMensaje::Advertencia);
        return false;
    }
    // The question is asked only when the file exists; a refusal returns before anything is
    // created.
    if (QFile::exists(QDir(FDm.RutaDbMensuales).filePath(archivo())) &&
        !dialogos.confirma(QStringLiteral("Ya existe la Base de Datos del Mes\ren la carpeta ") +
                           rutas::aGuardada(FDm.RutaDbMensuales) + QStringLiteral("\r\r¿Desea re-emplazarla?"))) {
        btCerrar->setFocus();
        return false;
    }
    TfrmMensaje *mensaje = frmMensaje();
    mensaje->MuestraMensaje(QStringLiteral("Creando Base de Datos..."));
    if (espera)
        espera(FDm.Pref.PausaShowRpt);
    const Respaldo::Resultado r = Respaldo::CreaHistorial(FDm, edAnio->value(), cbMes->currentIndex() + 1);
    // Hidden before the result is looked at, so the failure dialog does not share the screen with
    // the progress message.
    mensaje->hide();
    if (!r.hecho())
        dialogos.mensaje(Respaldo::TextoFalla(r) + QStringLiteral("\r\rSeleccione otra Carpeta."), TipoMensaje::Error);
    return r.hecho();
}
