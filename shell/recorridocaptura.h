#pragma once
// RecorridoCaptura: how a capture window answers the keyboard. Enter in a field of its order
// moves to the next field that is shown and usable, and from the last to the first usable of
// the closing buttons (there a second Enter presses it); a field that goes straight to the
// closing buttons may be added apart. While `resalta` says a row is being captured, the
// caption of the field with the focus lights up and is restored when the focus leaves. A
// button's text is bold while it has the focus.

#include <QList>
#include <QObject>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

class RecorridoCaptura : public QObject
{
public:
    struct Campo
    {
        QWidget *campo = nullptr;
        QLabel *etiqueta = nullptr;
    };

    RecorridoCaptura(QObject *duenio, QList<Campo> orden, QList<QPushButton *> finales, std::function<bool()> resalta);

    // A field outside the order whose Enter goes to the closing buttons.
    void alFinal(QWidget *campo);
    // Buttons shown bold while they have the focus (the closing ones already are).
    void resaltaBotones(const QList<QPushButton *> &botones);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void avanzaDesde(qsizetype posicion);
    bool enterEn(QObject *objeto);

    QList<Campo> m_orden;
    QList<QPushButton *> m_finales;
    QList<QWidget *> m_alFinal;
    std::function<bool()> m_resalta;
};
