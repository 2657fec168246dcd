/*
 * Lets the user walk the folders in a tree and a file list and hands back one path, whose meaning
 * depends on the mode. Prepara sets mode, mask and starting folder and must run before the
 * handlers; ponCarpeta then moves tree and list together for each change of folder. btAceptarClick
 * works out FResultado, which stays empty when the window is left in another way. Mode 0 also
 * remembers its folder in the preferences and the ini file.
 */
#include "interchange/selarchsuc.h"

#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtDebug>

// Binds FDm to the running data module, so dmMain() must already have one. The window opens on no
// particular folder until Prepara is called.
TfrmSelArchSuc::TfrmSelArchSuc(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmSelArchSuc"));
    setWindowTitle(QStringLiteral("Seleccionar Archivo ASCII de Sucursal"));
    cbUnidades = new QComboBox(this);
    cbUnidades->setObjectName(QStringLiteral("cbUnidades"));
    // Each entry shows the stored form of the path but carries the local one as its data, which is
    // what ponCarpeta needs. Volumes that are not ready are left out.
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            cbUnidades->addItem(rutas::aGuardada(v.rootPath()), v.rootPath());
    FCarpetas = new QFileSystemModel(this);
    FCarpetas->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    FCarpetas->setRootPath(QString());
    tvCarpetas = new QTreeView(this);
    tvCarpetas->setObjectName(QStringLiteral("tvCarpetas"));
    tvCarpetas->setModel(FCarpetas);
    // Leaves only the name column; the others of a file system model would crowd a tree used just
    // to choose a folder.
    for (int c = 1; c < FCarpetas->columnCount(); ++c)
        tvCarpetas->hideColumn(c);
    tvCarpetas->setHeaderHidden(true);
    FArchivos = new QFileSystemModel(this);
    // No QDir::CaseSensitive: the mask matches whatever the letter case.
    FArchivos->setFilter(QDir::Files);
    // Files outside the mask disappear; by default the model would show them greyed.
    FArchivos->setNameFilterDisables(false);
    lvArchivos = new QListView(this);
    lvArchivos->setObjectName(QStringLiteral("lvArchivos"));
    lvArchivos->setModel(FArchivos);
    lbNombre = new QLabel(this);
    lbNombre->setObjectName(QStringLiteral("lbNombre"));
    lbNombre->setFrameShape(QFrame::Panel);
    btSubir = apoyo::boton(this, QStringLiteral("Subir un Nivel"), QStringLiteral("btSubir"));
    apoyo::ponHint(btSubir, QStringLiteral("Subir un Nivel| "));
    btAceptar = apoyo::boton(this, QStringLiteral("&Aceptar"), QStringLiteral("btAceptar"));
    apoyo::ponHint(btAceptar,
                   QStringLiteral("Utilizar la Carpeta seleccionada para buscar el Archivo de la Sucursal| "));
    btCancelar = apoyo::boton(this, QStringLiteral("&Cancelar"), QStringLiteral("btCancelar"));
    apoyo::ponHint(btCancelar, QStringLiteral("Cerrar la ventana sin seleccionar la Carpeta| "));

    auto *capas = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(cbUnidades, 1);
    arriba->addWidget(btSubir);
    capas->addLayout(arriba);
    auto *listas = new QHBoxLayout;
    listas->addWidget(tvCarpetas, 1);
    listas->addWidget(lvArchivos, 1);
    capas->addLayout(listas, 1);
    auto *nombre = new QHBoxLayout;
    nombre->addWidget(new QLabel(QStringLiteral("Nombre del Archivo:"), this));
    nombre->addWidget(lbNombre, 1);
    capas->addLayout(nombre);
    capas->addLayout(apoyo::filaBotones({btAceptar, btCancelar}));

    // activated comes only from the user's choice, not from a change made in code, so filling the
    // list moves nothing.
    connect(cbUnidades, &QComboBox::activated, this, [this](int i) { ponCarpeta(cbUnidades->itemData(i).toString()); });
    connect(tvCarpetas, &QTreeView::clicked, this,
            [this](const QModelIndex &i) { ponCarpeta(FCarpetas->filePath(i)); });
    connect(lvArchivos, &QListView::clicked, this,
            [this](const QModelIndex &i) { lbNombre->setText(rutas::aGuardada(FArchivos->filePath(i))); });
    connect(lvArchivos, &QListView::doubleClicked, this, [this] { btAceptarClick(); });
    connect(btSubir, &QPushButton::clicked, this, &TfrmSelArchSuc::btSubirClick);
    connect(btAceptar, &QPushButton::clicked, this, [this] { btAceptarClick(); });
    connect(btCancelar, &QPushButton::clicked, this, &TfrmSelArchSuc::btCancelarClick);
    resize(640, 420);
}

QString TfrmSelArchSuc::carpeta() const
{
    // The root of the file model is the only record of the current folder; no field repeats it.
    return FArchivos->rootPath();
}

void TfrmSelArchSuc::ponCarpeta(const QString &carpeta)
{
    const QString limpia = QDir::cleanPath(carpeta);
    const QModelIndex i = FCarpetas->index(limpia);
    tvCarpetas->setCurrentIndex(i);
    tvCarpetas->scrollTo(i);
    // setRootPath returns the index of the new folder, and the view must be given it, or it would
    // go on listing the old one.
    lvArchivos->setRootIndex(FArchivos->setRootPath(limpia));
    // Selection and current item are both dropped so that a file of the folder just left cannot be
    // accepted.
    lvArchivos->clearSelection();
    lvArchivos->setCurrentIndex({});
}

// Clears the result of an earlier use, so Escape, which skips btCancelarClick, also leaves it
// empty.
void TfrmSelArchSuc::Prepara(const QString &FileName, int Mode, const QString &Mask)
{
    FModo = Mode;
    FNombre = FileName;
    FResultado.clear();
    const QString local = rutas::aLocal(FileName);
    QString inicial = Mode == 0   ? rutas::aLocal(FDm.Pref.ArchSucOrigFile)
                      : Mode == 1 ? QFileInfo(local).absolutePath()
                                  : local;
    // A folder that is blank or gone gives way to the data folder. Only mode 0 writes that back,
    // since only its start comes from the setting; a failed write is logged and the window goes
    // on.
    if (inicial.trimmed().isEmpty() || !QFileInfo(inicial).isDir()) {
        inicial = FDm.RutaBaseDatos;
        if (Mode == 0) {
            FDm.Pref.ArchSucOrigFile = rutas::aGuardada(QDir::cleanPath(inicial));
            try {
                TIniFile(FDm.RutaIni)
                    .WriteString(QStringLiteral("Control"), QStringLiteral("ArchSucOrigFile"),
                                 FDm.Pref.ArchSucOrigFile);
            } catch (const IniFileError &e) {
                qWarning().noquote() << "ArchSucOrigFile cannot be written:" << e.what();
            }
        }
    }
    // An empty mask becomes an empty list, which lets all files through; a list holding an empty
    // text would be a filter.
    FArchivos->setNameFilters(Mask.isEmpty() ? QStringList() : QStringList{Mask});
    ponCarpeta(inicial);
    // Mode 0 picks a folder for a file still to be written: the files only show what is there.
    lvArchivos->setEnabled(Mode != 0);
    lvArchivos->setStyleSheet(Mode == 0 ? QStringLiteral("QListView { color: green; }") : QString());
    lbNombre->setText(FileName);
}

void TfrmSelArchSuc::PideArchivo(const QString &FileName, int Mode, const QString &Mask, QString &Result)
{
    Prepara(FileName, Mode, Mask);
    exec();
    Result = FResultado;
}

// An item can be current without being selected, so both are asked; otherwise a file the user had
// deselected would still be returned.
QString TfrmSelArchSuc::archivoSeleccionado() const
{
    const QModelIndex i = lvArchivos->currentIndex();
    return i.isValid() && lvArchivos->selectionModel()->isSelected(i) ? FArchivos->filePath(i) : QString();
}

// Looks only at the rows the model has loaded. QFileSystemModel reads a folder in the background,
// so right after a change of folder a file may not be found until its row arrives.
bool TfrmSelArchSuc::SeleccionaArchivo(const QString &nombre)
{
    const QModelIndex raiz = lvArchivos->rootIndex();
    for (int r = 0; r < FArchivos->rowCount(raiz); ++r) {
        const QModelIndex i = FArchivos->index(r, 0, raiz);
        if (FArchivos->fileName(i).compare(nombre, Qt::CaseInsensitive) == 0) {
            lvArchivos->setCurrentIndex(i);
            lvArchivos->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
            lbNombre->setText(rutas::aGuardada(FArchivos->filePath(i)));
            return true;
        }
    }
    return false;
}

// Returns true when the window was accepted, and false only in mode 1 with no file selected, where
// a warning is shown and the window stays open.
bool TfrmSelArchSuc::btAceptarClick()
{
    const QString carpetaElegida = carpeta();
    switch (FModo) {
    case 0:
        FDm.Pref.ArchSucOrigFile = rutas::aGuardada(carpetaElegida);
        try {
            TIniFile(FDm.RutaIni)
                .WriteString(QStringLiteral("Control"), QStringLiteral("ArchSucOrigFile"), FDm.Pref.ArchSucOrigFile);
        } catch (const IniFileError &e) {
            qWarning().noquote() << "ArchSucOrigFile cannot be written:" << e.what();
        }
        // Joins the chosen folder and the asked name: a.txt in /datos gives /datos/a.txt. A name
        // that is already an absolute path comes back unchanged, because QDir::filePath ignores
        // the folder then.
        FResultado = QDir(carpetaElegida).filePath(rutas::aLocal(FNombre));
        break;
    case 1:
        FResultado = archivoSeleccionado();
        if (FResultado.isEmpty()) {
            DialogService::actual().mensaje(QStringLiteral("Debe seleccionar el Archivo."), TipoMensaje::Advertencia);
            return false;
        }
        break;
    case 2:
        // No selection is a valid answer here, so unlike mode 1 an empty result is accepted
        // without a warning.
        FResultado = archivoSeleccionado();
        break;
    default:
        FResultado = carpetaElegida;
    }
    accept();
    return true;
}

void TfrmSelArchSuc::btSubirClick()
{
    const QString actual = carpeta();
    // At a volume's root there is nothing above.
    if (QDir(actual).isRoot() || QStorageInfo(actual).rootPath() == actual)
        return;
    QDir arriba(actual);
    if (arriba.cdUp())
        ponCarpeta(arriba.path());
}

// Empties the result as well as closing, so a caller reading resultado() does not get the path of
// an earlier acceptance.
void TfrmSelArchSuc::btCancelarClick()
{
    FResultado.clear();
    reject();
}

// Builds a new window for each request, so nothing but the saved preferences passes from one to
// the next.
QString TfrmSelArchSuc::Proveedor::PideArchivo(const QString &archivo, int modo, const QString &mascara)
{
    TfrmSelArchSuc ventana(FDuenio);
    QString resultado;
    ventana.PideArchivo(archivo, modo, mascara, resultado);
    return resultado;
}
