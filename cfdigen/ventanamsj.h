#pragma once
// TfrmVentanaMsj, the generator's question window: a title, a message and the buttons "Sí",
// "No" and, for kind 3, "Cancelar", answered as the platform's message-box results. It is
// asked through the dialog service, which places the box over the active window.

#include <QString>
#include <memory>

class QWidget;

class IVentanaMsj
{
public:
    virtual ~IVentanaMsj() = default;
    virtual int Muestra(unsigned uTipo, const QString &sTitulo, const QString &sMensaje,
                        const QWidget *frmInvocaForma) = 0;
};

using IVentanaMsjPtr = std::shared_ptr<IVentanaMsj>;

class TfrmVentanaMsj : public IVentanaMsj
{
public:
    static constexpr int kSi = 6;
    static constexpr int kNo = 7;
    static constexpr int kCancelar = 2;

    // The button chosen: kSi, kNo or kCancelar. Closing the box answers "Cancelar" when it is
    // shown, otherwise "No", the default button.
    int Muestra(unsigned uTipo, const QString &sTitulo, const QString &sMensaje,
                const QWidget *frmInvocaForma) override;
};
