#pragma once
// TfrmUsrInusual: adds one unusual-operation row of a customer, by hand (the reason typed,
// the option chosen) or automatically after a list hit (no buttons, a visible countdown of
// three seconds, then the row saved). The rules and writes are RegistroInusual's.
//
// The program installs the capture for the detection window (Detecciones::AltaInusual) through
// AltaInusualVentana below; the customer windows reach it through ServiciosCumplimiento.

#include "compliance/lists/detecciones.h"
#include "compliance/registroinusual.h"

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

class TfrmUsrInusual : public QDialog
{
    Q_OBJECT
public:
    // The clock of the window: the moment the row takes, and milliseconds of a steady clock
    // for the countdown. Tests install their own; empty members: the system's.
    struct Reloj
    {
        std::function<QDateTime()> ahora;
        std::function<qint64()> milisegundos;
    };
    static void ponReloj(const Reloj &reloj);
    // The reason prompt (TfrmCapTexto.CapturaTexto by default): true with the text accepted.
    using PideMotivo =
        std::function<bool(QString &texto, const QString &titulo, const QString &mensaje, const QString &indicacion)>;
    static void ponPideMotivo(PideMotivo pide);

    explicit TfrmUsrInusual(QWidget *parent = nullptr);
    ~TfrmUsrInusual() override;

    // Shows the window modally; true when a row was added.
    static bool AgregaUsuario(const QString &claveCliente, bool automatico, const QString &observacion,
                              const QString &motivo, int clase, bool perRel, QWidget *parent = nullptr);

    void btAgregarClick();
    void btCerrarClick();

    QGroupBox *pnCliente;
    QLabel *lbClave, *lbFecNacTit, *lbFecNac, *lbRFC, *lbIdent, *lbDireccion, *lbColonia, *lbCiudad;
    QLabel *imgFoto, *imgFirma;
    QPlainTextEdit *mmObservaciones, *mmMotivo;
    QRadioButton *optOpNormal, *optOp24Horas, *optOpPersBloq, *optPosibleInusual;
    QPushButton *btAgregar, *btCerrar;

    bool agregado() const { return m_agregado; }
    int numero() const { return m_numero; }

protected:
    void done(int resultado) override;

private:
    // FormShow: false when the customer is not in the active company.
    bool prepara(const QString &claveCliente, bool automatico, const QString &observacion, const QString &motivo,
                 int clase, bool perRel);
    void pideMotivo();
    void iniciaCuenta();
    void cuenta();
    void cargaImagen(QLabel *destino, const QString &archivo, bool foto);
    RegistroInusual::Opcion opcion() const;

    RegistroInusual::Fila m_fila;
    RegistroInusual::Cliente m_cliente;
    bool m_perRel = false;
    bool m_agregado = false;
    int m_numero = 0;
    QTimer m_tictac;
    qint64 m_inicio = 0;
    int m_mostrado = -1;
};

// The capture as the detection window asks for it.
class AltaInusualVentana : public Detecciones::AltaInusual
{
public:
    bool AgregaUsuario(const QString &claveCliente, bool automatico, const QString &observacion, const QString &motivo,
                       int clase, bool perRel) override;
};

