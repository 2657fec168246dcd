#pragma once
// The search criteria of the list windows: pairs of choices "Todos" / "Que contenga ..." each
// with its text box, in the group "Criterios de Selección para Buscar en la Lista" or the
// window's own. A "Todos" choice disables its box and searches; a "Que contenga" choice enables
// its box and puts the focus there; Enter in a box searches. Windows whose choices do nothing
// keep their boxes enabled.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QGridLayout;
class QLineEdit;
class QRadioButton;
class QWidget;

class CriteriosLista : public QObject
{
    Q_OBJECT
public:
    struct Criterio
    {
        QRadioButton *todos = nullptr;
        QRadioButton *contiene = nullptr;
        QLineEdit *caja = nullptr;
        // The box's text when its "Que contenga" choice is selected, else empty.
        QString texto() const;
    };

    // `busca` runs each search; `conAcciones` false: the choices do nothing and the boxes stay enabled.
    CriteriosLista(QWidget *padre, QGridLayout *rejilla, std::function<void()> busca, bool conAcciones = true);

    // One row of the grid: the two choices and the box, the box named `nombreCaja`.
    Criterio &agrega(const QString &todos, const QString &contiene, const QString &nombreCaja);
    const Criterio &at(int i) const { return m_criterios.at(size_t(i)); }
    // Boxes emptied, every "Todos" selected without its action, boxes disabled (when the choices act).
    void reinicia();

private:
    QWidget *m_padre;
    QGridLayout *m_rejilla;
    std::function<void()> m_busca;
    bool m_conAcciones;
    std::vector<Criterio> m_criterios;
};
