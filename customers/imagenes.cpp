/*
 * Three modal dialogs that turn a customer's picture into a stored file name and a row of
 * tImagenes. TfrmTomaFoto and TfrmSelImg write no rows: each leaves a stored name or an empty text
 * in FResultado, and TfrmImags hands a name that is not empty to agrega, which inserts the row and
 * reloads the grid. A capture needs its position first, because the position is part of the file
 * name, and its row is added only after the device has delivered. Database errors raised by
 * ImagenesClte are caught and shown here.
 */
#include "customers/imagenes.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "customers/captura.h"
#include "customers/imagenesclte.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Cleaning drops a trailing separator, so a stored name, which begins with one, can be appended
// directly. The path is read from dmMain on each call; the dialogs keep no root of their own.
QString carpetaImagenes()
{
    return QDir::cleanPath(dmMain()->RutaImagenes);
}

void advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

} // namespace

// ---------------------------------------------------------------------------------------
// TfrmTomaFoto

TfrmTomaFoto::TfrmTomaFoto(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTomaFoto"));
    setWindowTitle(QStringLiteral("Tomar Foto"));
    // The notice stays up while the camera is opened below; showEvent closes it, so a window that
    // is built must also be shown.
    TfrmMensaje *aviso = frmMensaje();
    aviso->MuestraMensaje(QStringLiteral("Buscando y preparando la Cámara..."));
    auto *v = new QVBoxLayout(this);
    lbEstado = new QLabel(this);
    lbEstado->setObjectName(QStringLiteral("lbEstado"));
    v->addWidget(lbEstado);
    auto *marco = new QFrame(this);
    marco->setFrameShape(QFrame::Panel);
    marco->setFrameShadow(QFrame::Sunken);
    auto *m = new QVBoxLayout(marco);
    pnVideo = new QWidget(marco);
    pnVideo->setObjectName(QStringLiteral("pnVideo"));
    pnVideo->setFixedSize(320, 240);
    m->addWidget(pnVideo);
    v->addWidget(marco);
    btTomar = apoyo::boton(this, QStringLiteral("&Tomar"), QStringLiteral("btTomar"));
    btTomar->setProperty("tag", 2);
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    v->addLayout(apoyo::filaBotones({btTomar, btCerrar}));
    connect(btTomar, &QPushButton::clicked, this, &TfrmTomaFoto::btTomarClick);
    // TomaFoto reads FResultado and not the dialog code, so cancelling has to leave it empty.
    connect(btCerrar, &QPushButton::clicked, this, [this] {
        FResultado.clear();
        reject();
    });
    // Abre receives the video panel and the status label, so both must exist by now. The preview
    // starts here only if the camera opened.
    if (Camara::actual().Abre(pnVideo, lbEstado))
        Camara::actual().IniciaVista();
    // Comes last, when the layout already holds the panel and the buttons; taken earlier, the size
    // hint would leave them out.
    setFixedSize(sizeHint());
}

TfrmTomaFoto::~TfrmTomaFoto()
{
    // Counterpart of Abre in the constructor. TomaFoto reuses one window, so this runs when that
    // window is destroyed and not after each photo.
    Camara::actual().Cierra();
}

// The constructor runs once but the window is shown for each photo, so the preview is started
// again on every showing.
void TfrmTomaFoto::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    Camara::actual().IniciaVista();
    frmMensaje()->close();
}

// The window closes with accept whether or not the picture was written; FResultado tells the two
// apart. FPrefijo and FNumero must be set before exec, since the name is built at the moment of
// the click. The full path goes to the camera, the short stored name to the caller.
void TfrmTomaFoto::btTomarClick()
{
    const QString nombre = ImagenesClte::NombreCaptura(FPrefijo, FNumero);
    const QString archivo = ImagenesClte::ArchivoNuevo(carpetaImagenes(), nombre);
    // The name goes back only when the frame was written: without a camera nothing was, nor
    // for a name that would lead out of the pictures folder.
    FResultado =
        !archivo.isEmpty() && Camara::actual().TomaImagen(archivo) && QFileInfo(archivo).isFile() ? nombre : QString();
    accept();
}

QString TfrmTomaFoto::TomaFoto(const QString &prefijo, int numero)
{
    // One window for the run, so the camera stays connected between photos.
    static TfrmTomaFoto *ventana = nullptr;
    if (!ventana) {
        ventana = new TfrmTomaFoto;
        // The window has no owner that would delete it, so its end is tied to the application's.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, ventana, &QObject::deleteLater);
        // Without this reset a later call would use the pointer of a deleted window; with it, that
        // call builds a new one.
        QObject::connect(ventana, &QObject::destroyed, [] { ventana = nullptr; });
    }
    // These values survive from the previous photo, so they are all set before exec. Closing with
    // Esc leaves the cleared result, which reads as no photo.
    ventana->FPrefijo = prefijo;
    ventana->FNumero = numero;
    ventana->FResultado.clear();
    ventana->exec();
    return ventana->FResultado;
}

// ---------------------------------------------------------------------------------------
// TfrmSelImg

TfrmSelImg::TfrmSelImg(const QString &filtro, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSelImg"));
    setWindowTitle(QStringLiteral("Selección de Imagen"));
    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    v->addLayout(h, 1);
    m_carpetas = new QFileSystemModel(this);
    m_carpetas->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    tvCarpetas = new QTreeView(this);
    tvCarpetas->setObjectName(QStringLiteral("tvCarpetas"));
    tvCarpetas->setModel(m_carpetas);
    // Column 0 holds the folder name; the file details in the columns after it are hidden.
    for (int c = 1; c < m_carpetas->columnCount(); ++c)
        tvCarpetas->hideColumn(c);
    auto *listas = new QVBoxLayout;
    m_archivos = new QFileSystemModel(this);
    m_archivos->setFilter(QDir::Files);
    // Files that do not match the mask are hidden; by default the model would show them disabled.
    m_archivos->setNameFilterDisables(false);
    lvArchivos = new QListView(this);
    lvArchivos->setObjectName(QStringLiteral("lvArchivos"));
    lvArchivos->setModel(m_archivos);
    cbFiltro = new QComboBox(this);
    cbFiltro->setObjectName(QStringLiteral("cbFiltro"));
    // Text and mask alternate, so the loop steps by two and an index of cbFiltro is also the index
    // in m_mascaras. "A|*.bmp|B|*.gif" splits into four pieces and gives two entries, at i = 0 and
    // i = 2. The loop test drops a last text that has no mask.
    const QStringList partes = filtro.split(u'|');
    for (int i = 0; i + 1 < partes.size(); i += 2) {
        cbFiltro->addItem(partes.at(i));
        m_mascaras << partes.at(i + 1);
    }
    listas->addWidget(lvArchivos, 1);
    listas->addWidget(cbFiltro);
    imPrevia = new QLabel(this);
    imPrevia->setObjectName(QStringLiteral("imPrevia"));
    imPrevia->setFixedSize(200, 200);
    imPrevia->setFrameShape(QFrame::Box);
    imPrevia->setScaledContents(true);
    h->addWidget(tvCarpetas, 1);
    h->addLayout(listas, 1);
    h->addWidget(imPrevia);
    btAgregar = apoyo::boton(this, QStringLiteral("&Agregar"), QStringLiteral("btAgregar"));
    btCancelar = apoyo::boton(this, QStringLiteral("&Cancelar"), QStringLiteral("btCancelar"));
    v->addLayout(apoyo::filaBotones({btAgregar, btCancelar}));

    // One mask may hold several patterns: "*.bmp;*.jpg" becomes two name filters. For index -1,
    // value gives an empty text and so no filter.
    connect(cbFiltro, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_archivos->setNameFilters(m_mascaras.value(i).split(u';', Qt::SkipEmptyParts)); });
    connect(tvCarpetas, &QTreeView::clicked, this,
            [this](const QModelIndex &i) { CambiaCarpeta(m_carpetas->filePath(i)); });
    connect(lvArchivos, &QListView::clicked, this,
            [this](const QModelIndex &i) { PrevisualizaArchivo(m_archivos->filePath(i)); });
    connect(lvArchivos, &QListView::doubleClicked, this,
            [this](const QModelIndex &i) { AgregaArchivo(m_archivos->filePath(i)); });
    // Without a current file the button does nothing and the window stays open.
    connect(btAgregar, &QPushButton::clicked, this, [this] {
        const QModelIndex i = lvArchivos->currentIndex();
        if (i.isValid())
            AgregaArchivo(m_archivos->filePath(i));
    });
    connect(btCancelar, &QPushButton::clicked, this, [this] {
        FResultado.clear();
        reject();
    });
    // The combo chose its first entry while it was being filled, before its signal was connected,
    // so the first mask is applied by hand.
    if (!m_mascaras.isEmpty())
        m_archivos->setNameFilters(m_mascaras.first().split(u';', Qt::SkipEmptyParts));
}

// Has to run before exec, because the constructor leaves both lists without a root folder.
// CambiaCarpeta calls it again to go back to the start.
bool TfrmSelImg::Prepara()
{
    const QString carpeta = carpetaImagenes();
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir()) {
        advierte(QStringLiteral("No se encuentra la carpeta de Imagenes,\resta deberá existir dentro de la "
                                "carpeta\rde la Base de Datos (DataBase)."));
        return false;
    }
    // The tree is rooted one level above, so that the images folder itself is a node that can be
    // clicked: for /db/Imagenes the root is /db. Its sibling folders show up too, which is why
    // CambiaCarpeta checks the folder clicked.
    m_carpetas->setRootPath(QFileInfo(carpeta).absolutePath());
    tvCarpetas->setRootIndex(m_carpetas->index(QFileInfo(carpeta).absolutePath()));
    FCarpeta = carpeta;
    tvCarpetas->setCurrentIndex(m_carpetas->index(carpeta));
    // setRootPath returns the folder's index in m_archivos, the only kind this view accepts; an
    // index of m_carpetas belongs to another model.
    lvArchivos->setRootIndex(m_archivos->setRootPath(carpeta));
    return true;
}

bool TfrmSelImg::CambiaCarpeta(const QString &carpeta)
{
    // While Prepara restores the folder, a nested call is accepted at once, so a refusal cannot
    // trigger another message.
    if (m_volviendo)
        return true;
    if (!ImagenesClte::DentroDeImagenes(carpetaImagenes(), carpeta)) {
        advierte(QStringLiteral("El sistema ha sido diseñado para seleccionar\rImagenes solamente desde la carpeta "
                                "del mismo\rnombre y sub-carpetas dentro de la misma.\r\rLa carpeta Imagenes se "
                                "encuentra dentro de la carpeta DataBase."));
        // The flag covers just the restoring. Prepara puts FCarpeta and both lists back on the
        // images folder, as when the window opened.
        m_volviendo = true;
        Prepara();
        m_volviendo = false;
        return false;
    }
    FCarpeta = QDir::cleanPath(carpeta);
    lvArchivos->setRootIndex(m_archivos->setRootPath(FCarpeta));
    return true;
}

// A preview is not yet a choice, so an earlier result is dropped. For a kind of file it does not
// load, Carga gives a null pixmap, which blanks the label instead of leaving the previous picture.
void TfrmSelImg::PrevisualizaArchivo(const QString &archivo)
{
    FResultado.clear();
    imPrevia->setPixmap(ImagenesClte::Carga(archivo));
}

// Guardada gives an empty text for a file outside the images folder. The window closes all the
// same, and the caller takes it as nothing chosen.
void TfrmSelImg::AgregaArchivo(const QString &archivo)
{
    FResultado = ImagenesClte::Guardada(carpetaImagenes(), archivo);
    accept();
}

QString TfrmSelImg::SeleccionaImagen(const QString &filtro, QWidget *owner)
{
    TfrmSelImg v(filtro, owner);
    if (!v.Prepara())
        return {};
    // The dialog code is not needed: FResultado starts empty and only AgregaArchivo fills it,
    // closing the window in the same step.
    v.exec();
    return v.Resultado();
}

// ---------------------------------------------------------------------------------------
// TfrmImags

namespace {
// Three pairs of text and mask, in the form the constructor of TfrmSelImg splits; the masks name
// the same three extensions that Carga loads. The first pair is the one in force when the picker
// opens.
const QString kFiltroImagenes = QStringLiteral("Mapas de bits de Windows (*.bmp)|*.bmp|Formato GIF (*.gif)|*.gif|"
                                               "Formato JPEG (*.jpg)|*.jpg");
}

TfrmImags::TfrmImags(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmImags"));
    setWindowTitle(QStringLiteral("Imagenes"));
    auto *v = new QVBoxLayout(this);
    pnNombre = new QLabel(this);
    pnNombre->setObjectName(QStringLiteral("pnNombre"));
    pnNombre->setFrameShape(QFrame::Panel);
    v->addWidget(pnNombre);
    auto *divisor = new QSplitter(Qt::Vertical, this);
    m_modelo = new QStandardItemModel(0, 1, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Imagen")});
    grid = new QTableView(divisor);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(m_modelo);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    imImagen = new QLabel(divisor);
    imImagen->setObjectName(QStringLiteral("imImagen"));
    imImagen->setMinimumSize(320, 240);
    imImagen->setAlignment(Qt::AlignCenter);
    divisor->addWidget(grid);
    divisor->addWidget(imImagen);
    v->addWidget(divisor, 1);
    btSeleccionar = apoyo::boton(this, QStringLiteral("&Seleccionar..."), QStringLiteral("btSeleccionar"));
    btTomarFoto = apoyo::boton(this, QStringLiteral("Tomar &Foto..."), QStringLiteral("btTomarFoto"));
    btEscaner = apoyo::boton(this, QStringLiteral("&Escáner..."), QStringLiteral("btEscaner"));
    btBorrar = apoyo::boton(this, QStringLiteral("Borrar"), QStringLiteral("btBorrar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    // Runs once all the buttons exist, and reaches the widgets inside the splitter too. The tag of
    // btBorrar must be set after the loop, or it would be overwritten with -1.
    for (QWidget *w : findChildren<QWidget *>())
        w->setProperty("tag", -1);
    btBorrar->setProperty("tag", 2);
    v->addLayout(apoyo::filaBotones({btSeleccionar, btTomarFoto, btEscaner, btBorrar, btCerrar}));
    connect(btSeleccionar, &QPushButton::clicked, this, &TfrmImags::btSeleccionarClick);
    connect(btTomarFoto, &QPushButton::clicked, this, &TfrmImags::btTomarFotoClick);
    connect(btEscaner, &QPushButton::clicked, this, &TfrmImags::btEscanerClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmImags::btBorrarClick);
    // The flag keeps muestraImagen quiet about a missing file should it run while the window
    // closes.
    connect(btCerrar, &QPushButton::clicked, this, [this] {
        m_sinMensaje = true;
        close();
    });
    // Connected after setModel, which gives the grid a new selection model; a connection to the
    // earlier one would not see the row changes.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { muestraImagen(); });
}

// Rows are loaded and the access level applied before the window becomes visible. The window lives
// on the stack, so the answer is taken from it before returning.
bool TfrmImags::MuestraImagenes(const QString &claveCliente, const QString &nombre, QWidget *owner)
{
    TfrmImags v(owner);
    v.Prepara(claveCliente, nombre);
    dmMain()->AplicaNivelAcceso(&v, dmMain()->NivelEmpActual);
    v.exec();
    return v.Cambio();
}

void TfrmImags::Prepara(const QString &claveCliente, const QString &nombre)
{
    FClave = claveCliente;
    FNombre = nombre;
    FCambio = false;
    pnNombre->setText(nombre);
    // Positions drawn by ImagenesClte start at 1, so 0 asks for no particular row and the first
    // one is selected.
    recarga(0);
}

void TfrmImags::recarga(int posicion)
{
    // Emptying, filling and selecting would each move the current row; with the signals blocked,
    // the picture is loaded once, by the call at the end.
    const QSignalBlocker bloqueo(grid->selectionModel());
    m_modelo->removeRows(0, m_modelo->rowCount());
    int fila = 0;
    try {
        for (const ImagenesClte::Fila &f : ImagenesClte::Filas(*dmMain(), FClave)) {
            auto *celda = new QStandardItem(f.imagen);
            celda->setData(f.posicion, Qt::UserRole);
            // The count before the append is the index the new row will get. With positions 1, 2
            // and 5, asking for 5 finds two rows already there and selects row 2, the third. A
            // position not found leaves row 0.
            if (f.posicion == posicion)
                fila = m_modelo->rowCount();
            m_modelo->appendRow(celda);
        }
    } catch (const db::DbError &e) {
        // Filas returns the whole list or throws, so after an error the grid is empty and not half
        // filled.
        dmMain()->MuestraErrorBD(e, QStringLiteral("tImagenes"));
    }
    if (m_modelo->rowCount() > 0)
        grid->setCurrentIndex(m_modelo->index(fila, 0));
    muestraImagen();
}

// The position comes from the item's UserRole and is not the row number: gaps left by removed
// pictures make the two differ. Gives 0 without a current row.
int TfrmImags::posicionActual() const
{
    const QModelIndex i = grid->currentIndex();
    return i.isValid() ? i.data(Qt::UserRole).toInt() : 0;
}

// Clears first, so that every early return leaves a blank label and not the picture of another
// row. A set m_sinMensaje silences one missing file and is then reset, so the next one is reported
// again.
void TfrmImags::muestraImagen()
{
    imImagen->clear();
    const QModelIndex i = grid->currentIndex();
    const QString guardada = i.isValid() ? i.data().toString() : QString();
    if (guardada.isEmpty())
        return;
    const QString archivo = ImagenesClte::Archivo(carpetaImagenes(), guardada);
    if (archivo.isEmpty()) {
        if (!m_sinMensaje)
            advierte(QStringLiteral("No es posible mostrar la Imagen,\ro no se encuentra."));
        m_sinMensaje = false;
        return;
    }
    m_sinMensaje = false;
    const QPixmap foto = ImagenesClte::Carga(archivo);
    // A file that exists but does not load leaves the label blank without a message. The scaling
    // keeps the proportions: 640 by 240 pixels in a label of 320 by 240 become 320 by 120.
    if (!foto.isNull())
        imImagen->setPixmap(foto.scaled(imImagen->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The grid is reloaded on the position the insert returned, which makes the new picture the
// current one. FCambio is set only once the row is written; after an error the grid stays as it
// was.
void TfrmImags::agrega(const QString &nombre)
{
    try {
        const int posicion = ImagenesClte::Agrega(*dmMain(), FClave, nombre);
        FCambio = true;
        recarga(posicion);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tImagenes"));
    }
}

void TfrmImags::btSeleccionarClick()
{
    const QString nombre =
        eligeImagen ? eligeImagen(kFiltroImagenes) : TfrmSelImg::SeleccionaImagen(kFiltroImagenes, this);
    if (nombre.isEmpty()) {
        // Nothing was chosen, so the picture of the current row is simply drawn again.
        muestraImagen();
        return;
    }
    // The picker has just shown the file: no message for it once more.
    m_sinMensaje = true;
    agrega(nombre);
}

int TfrmImags::siguientePosicion()
{
    try {
        return ImagenesClte::SiguientePosicion(*dmMain(), FClave);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tImagenes"));
        return 0;
    }
}

void TfrmImags::btTomarFotoClick()
{
    // Asked before the camera window opens, because the number goes into the file name. A 0 means
    // the error was already shown.
    const int posicion = siguientePosicion();
    if (posicion == 0)
        return;
    const QString nombre = TfrmTomaFoto::TomaFoto(FClave, posicion);
    if (!nombre.isEmpty())
        agrega(nombre);
}

void TfrmImags::btEscanerClick()
{
    Escaner &escaner = Escaner::actual();
    // The source is chosen before the database is read, so cancelling there costs no query.
    if (escaner.EligeFuente() <= 0)
        return;
    const int posicion = siguientePosicion();
    if (posicion == 0)
        return;
    const QString nombre = ImagenesClte::NombreCaptura(FClave, posicion);
    const QString archivo = ImagenesClte::ArchivoNuevo(carpetaImagenes(), nombre);
    // The path is tested first: an empty one never reaches the scanner. The row is added only when
    // the scan did not report a negative result, so a failed scan adds no row.
    if (!archivo.isEmpty() && escaner.Adquiere(archivo) >= 0)
        agrega(nombre);
}

void TfrmImags::btBorrarClick()
{
    const QModelIndex i = grid->currentIndex();
    if (!i.isValid())
        return;
    if (!DialogService::actual().confirma(QStringLiteral("Esta seguro de querer borrar la relación de la imagen:\r") +
                                          i.data().toString() + QStringLiteral("\rcon el Usuario:\r") + FNombre))
        return;
    try {
        // Deletes by the stored position and not by the grid row. Only the relation goes; the
        // picture file stays in its folder.
        ImagenesClte::Borra(*dmMain(), FClave, posicionActual());
        FCambio = true;
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tImagenes"));
    }
    // Also runs after an error, so the grid shows what the table holds, with the first row
    // selected.
    recarga(0);
}
