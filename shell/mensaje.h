#pragma once
// The progress message window: one line of text while a long routine works. The caller shows
// it before its work and closes it after; the routine only changes its text.

#include "platform/reportes/componentereporte.h"

#include <QWidget>

class QLabel;

class TfrmMensaje : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmMensaje(QWidget *owner = nullptr);

    // Sets the caption and the text and lets the window repaint; does not show it.
    void PonMensaje(const QString &texto);
    // The same, showing the window first.
    void MuestraMensaje(const QString &texto);
    // The step of a write whose transaction is open: the window is shown and repainted but no
    // pending event is handled, since a timer's statement would then run inside the transaction.
    void PonPaso(const QString &texto);

    QLabel *pnMensaje;

protected:
    void showEvent(QShowEvent *event) override;
};

// The one instance of the run, created on first use.
TfrmMensaje *frmMensaje();

// The progress window as the notice of a report's pause ("Preparando Reporte...").
class AvisoMensaje : public AvisoEspera
{
public:
    void muestra(const QString &texto) override { frmMensaje()->MuestraMensaje(texto); }
    void cierra() override { frmMensaje()->close(); }
};
