#pragma once
// The customer's picture windows: TfrmImags ("Imagenes") lists a customer's pictures and adds
// them from the images folder, the camera or the scanner; TfrmSelImg ("Selección de Imagen")
// picks a file inside the images folder (the preferences window uses it too); TfrmTomaFoto
// ("Tomar Foto") takes a photo with the camera. The rows and the folder's bounds are
// ImagenesClte's; the devices are Camara's and Escaner's.

#include <QDialog>
#include <functional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTreeView;

class TfrmTomaFoto : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTomaFoto(QWidget *owner = nullptr);
    ~TfrmTomaFoto() override;

    // Shows the one photo window modally; "\" + prefix + number + ".bmp" once the picture was
    // saved at that name under the images folder, else an empty text.
    static QString TomaFoto(const QString &prefijo, int numero);

    QLabel *lbEstado;
    QWidget *pnVideo;
    QPushButton *btTomar, *btCerrar;

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void btTomarClick();
    QString FPrefijo, FResultado;
    int FNumero = 0;
};

class TfrmSelImg : public QDialog
{
    Q_OBJECT

public:
    // `filtro`: "text|mask|text|mask".
    TfrmSelImg(const QString &filtro, QWidget *owner = nullptr);

    // The chosen file under the images folder, beginning with "\"; empty when none.
    static QString SeleccionaImagen(const QString &filtro, QWidget *owner = nullptr);

    // False, after the message, when the images folder cannot be shown.
    bool Prepara();
    // Moves the folder list; a folder outside the images folder is refused with the message and
    // the list goes back to the images folder. False when refused.
    bool CambiaCarpeta(const QString &carpeta);
    void PrevisualizaArchivo(const QString &archivo);
    // "&Agregar" on the file: its name under the images folder, and the window closes.
    void AgregaArchivo(const QString &archivo);
    QString Resultado() const { return FResultado; }
    QString Carpeta() const { return FCarpeta; }

    QTreeView *tvCarpetas;
    QListView *lvArchivos;
    QComboBox *cbFiltro;
    QLabel *imPrevia;
    QPushButton *btAgregar, *btCancelar;

private:
    QFileSystemModel *m_carpetas, *m_archivos;
    QStringList m_mascaras;
    QString FCarpeta, FResultado;
    bool m_volviendo = false;
};

class TfrmImags : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmImags(QWidget *owner = nullptr);

    // Shows the window modally for the active company's customer; true when a row was added or
    // removed.
    static bool MuestraImagenes(const QString &claveCliente, const QString &nombre, QWidget *owner = nullptr);
    void Prepara(const QString &claveCliente, const QString &nombre);
    bool Cambio() const { return FCambio; }

    // The picker of "&Seleccionar..." (tests give their own); empty: TfrmSelImg.
    std::function<QString(const QString &filtro)> eligeImagen;

    QLabel *pnNombre, *imImagen;
    QTableView *grid;
    QPushButton *btSeleccionar, *btTomarFoto, *btEscaner, *btBorrar, *btCerrar;

    void btSeleccionarClick();
    void btTomarFotoClick();
    void btEscanerClick();
    void btBorrarClick();

private:
    void recarga(int posicion);
    void muestraImagen();
    void agrega(const QString &nombre);
    int posicionActual() const;
    // The position a new picture takes; 0 after the database error.
    int siguientePosicion();

    QString FClave, FNombre;
    bool FCambio = false;
    bool m_sinMensaje = false;
    QStandardItemModel *m_modelo;
};
