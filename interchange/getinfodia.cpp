/*
 * Lets the user point at a folder holding another site's day package and brings that day into this
 * installation. The folder and the reference file name are the shared state: the first show fills
 * the folder from the stored preference, choosing a file replaces both, and accepting joins them
 * to find the package. Accepting checks the reference, then its company, then the presence of the
 * transfer database. After those checks the files are copied to the reception folder, and the day
 * is applied from there.
 */
#include "interchange/getinfodia.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "interchange/paquetedia.h"
#include "interchange/recepciondia.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/carpetaexportacion.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

// Only builds the controls and sets the defaults. The folder stays empty until the first show,
// when leeCarpeta fills it.
TfrmGetInfoDia::TfrmGetInfoDia(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FReferencia(PaqueteDia::kReferencia)
{
    setObjectName(QStringLiteral("frmGetInfoDia"));
    setWindowTitle(QStringLiteral("Obtener Información de un Día desde Archivo"));
    // A public field read no earlier than the first show, so a caller can replace it between
    // construction and showing the dialog.
    documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    lbCarpeta = new QLabel(this);
    lbCarpeta->setObjectName(QStringLiteral("lbCarpeta"));
    lbCarpeta->setFrameShape(QFrame::Panel);
    btSelec = apoyo::boton(this, QStringLiteral("Seleccionar"), QStringLiteral("btSelec"));
    apoyo::ponHint(btSelec, QStringLiteral("Seleccionar el archivo de referencia| "));
    btAceptar = apoyo::boton(this, QStringLiteral("&Obtener"), QStringLiteral("btAceptar"));
    apoyo::ponHint(btAceptar, QStringLiteral("Obtener la información de la carpeta seleccionada| "));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    auto *capas = new QVBoxLayout(this);
    capas->addWidget(new QLabel(QStringLiteral("Disco y Carpeta de Búsqueda Actual"), this));
    capas->addWidget(lbCarpeta);
    capas->addLayout(apoyo::filaBotones({btSelec, btAceptar, btCerrar}));
    connect(btSelec, &QPushButton::clicked, this, &TfrmGetInfoDia::btSelecClick);
    connect(btAceptar, &QPushButton::clicked, this, [this] { btAceptarClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(480, 150);
}

void TfrmGetInfoDia::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event arrives again whenever the dialog is reopened. The flag keeps those from
    // rereading the preference and changing the current folder.
    if (!FMostrada)
        FormShow();
}

void TfrmGetInfoDia::FormShow()
{
    // Set here and not in showEvent, so a direct call to FormShow before the dialog is shown also
    // counts as the first one.
    FMostrada = true;
    leeCarpeta();
}

// The folder last used; without one the documents folder when it exists, else the data folder.
void TfrmGetInfoDia::leeCarpeta()
{
    FCarpeta = QDir::cleanPath(rutas::aLocal(FDm.Pref.CopyTarget.trimmed()));
    if (FDm.Pref.CopyTarget.trimmed().isEmpty()) {
        // An empty documents path is ruled out before the disk is asked, and a path that is not a
        // folder falls through to the data folder.
        FCarpeta = !documentos.isEmpty() && QFileInfo(documentos).isDir() ? QDir::cleanPath(documentos)
                                                                          : QDir::cleanPath(FDm.RutaBaseDatos);
        CarpetaExportacion::Cambia(FDm, FCarpeta);
    }
    lbCarpeta->setText(rutas::aGuardada(FCarpeta));
}

// A cancelled selection returns an empty path and leaves the folder, the reference name and the
// label as they were.
void TfrmGetInfoDia::btSelecClick()
{
    const QString ruta = DialogService::actual().eligeArchivo(QStringLiteral("Selección de Base de Datos"),
                                                              QStringLiteral("Info. de Copia DB|*.icd"),
                                                              QDir(FCarpeta).filePath(FReferencia));
    if (ruta.isEmpty())
        return;
    const QFileInfo fi(ruta);
    // A name typed without an extension gets the package's own: "dia" becomes "dia.icd", while
    // "dia.txt" is kept as typed.
    FReferencia = fi.suffix().isEmpty() ? fi.fileName() + QStringLiteral(".icd") : fi.fileName();
    FCarpeta = QDir::cleanPath(fi.absolutePath());
    CarpetaExportacion::Cambia(FDm, FCarpeta);
    lbCarpeta->setText(rutas::aGuardada(FCarpeta));
}

// Each failed check shows its message and returns false before anything is copied. The folder is
// used as it stands, so it must have been filled by the first show or by a selection.
bool TfrmGetInfoDia::btAceptarClick()
{
    DialogService &dialogos = DialogService::actual();
    const auto origen = RecepcionDia::LeeReferencia(QDir(FCarpeta).filePath(FReferencia));
    if (!origen) {
        dialogos.mensaje(QStringLiteral("El archivo de referencia no es válido,\rseleccione otra carpeta."),
                         TipoMensaje::Advertencia);
        return false;
    }
    // The reference is dereferenced from here on, which the test above allows. Company and day
    // both come from it, not from the file's name.
    if (origen->empresa != FDm.EmpresaActiva) {
        dialogos.mensaje(QStringLiteral("La Información contenida en el archivo\rpertenece a otra Empresa o "
                                        "Sucursal.\r\rSeleccione otra carpeta."),
                         TipoMensaje::Advertencia);
        return false;
    }
    const QString transferencia = RecepcionDia::BuscaArchivo(FCarpeta, PaqueteDia::NombreTransferencia());
    if (transferencia.isEmpty()) {
        dialogos.mensaje(QStringLiteral("La carpeta de búsqueda seleccionada no contiene\rel archivo necesario "
                                        "(KeltTrans.db) para descargar información.\r\rSeleccione otra Carpeta."),
                         TipoMensaje::Advertencia);
        // Goes back to the folder of the stored preference; the reference name is not reset.
        leeCarpeta();
        return false;
    }
    // The two files go into this computer's private folder, under the names computed here.
    const QString staging = FDm.CarpetaRecepcion();
    // The journal's name is built from the company and day in the reference. An empty result means
    // the folder has none, which is accepted.
    const QString bitacora =
        RecepcionDia::BuscaArchivo(FCarpeta, PaqueteDia::NombreBitacora(origen->empresa, origen->dia));
    // The order matters: the reception folder must be prepared before a file is copied into it,
    // and a failed preparation skips the copy.
    bool copiado =
        RecepcionDia::PreparaCarpeta(FDm) &&
        PaqueteDia::CopiaArchivo(transferencia, QDir(staging).filePath(PaqueteDia::NombreTransferencia())).hecho();
    // A missing journal does not stop the process, but one that was found and cannot be copied
    // does.
    if (copiado && !bitacora.isEmpty())
        copiado = PaqueteDia::CopiaArchivo(
                      bitacora, QDir(staging).filePath(PaqueteDia::NombreBitacora(origen->empresa, origen->dia)))
                      .hecho();
    bool aplicado = false;
    // The day is applied only when every copy succeeded. It is passed as text, so 5 March 2024
    // goes as "05/03/2024".
    if (!copiado)
        dialogos.mensaje(QStringLiteral("No es posible copiar la información de la carpeta seleccionada."),
                         TipoMensaje::Error);
    else
        aplicado = RecepcionDia::Descarga(FDm, origen->dia.toString(QStringLiteral("dd/MM/yyyy")));
    btCerrar->setFocus();
    return aplicado;
}
