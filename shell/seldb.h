#pragma once
// TfrmSelDB: points the running program at another database folder, picked by its reference
// file. The switch moves aliases, lists, working folders and base tables to the new folder
// (TdmMain::CambiaBaseDatos), then asks for a new login and activates the company there.

#include <QDate>
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

class TfrmSelDB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelDB(QWidget *duenio = nullptr);

    // The window shown modally; it frees itself when it closes. `prepara` puts the caller's
    // links in (the main window's status bar and its own close) before it shows.
    static void Muestra(QWidget *duenio, const std::function<void(TfrmSelDB &)> &prepara = {});

    // What the window asks of the windows around it. Each is filled with the program's own
    // at creation; the main window and the tests put theirs in its place.
    struct Enlaces
    {
        // The open-file dialog: the chosen file, empty when cancelled.
        std::function<QString(const QString &carpetaInicial)> eligeArchivo;
        // The login dialog: true with the person's key, level and name.
        std::function<bool(QString &clave, int &nivel, QString &nombre)> pideAcceso;
        // The main window's status bar shows the person logged in.
        std::function<void()> muestraUsuario;
        // Closes the main window, which ends the program; called once the window's own work is done.
        std::function<void()> cierraPrincipal;
        // The progress window with the text; an empty text closes it.
        std::function<void(const QString &texto)> progreso;
        std::function<QDate()> hoy;
    };
    Enlaces enlaces;

    // The folder of the reference file picked, without a trailing separator; empty until then.
    QString CarpetaElegida;

    void btSeleccionarClick();
    void btAceptarClick();

    QLabel *txBDActual;
    QLabel *txBDNueva;
    QPushButton *btSeleccionar;
    QPushButton *btAceptar;
    QPushButton *btCancelar;

private:
    // After the switch: the login, then next year's holidays and the active company.
    void reingresa();
    void generaDiasNoSigAnio(int anio);
    void cierraPrograma();
};
