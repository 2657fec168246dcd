#include "shell/geometria.h"

#include "shell/main.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QWidget>
#include <algorithm>

namespace geometria {

namespace {

// What the window manager puts around a window: its title bar and borders, as it put them when
// it already did, else as much as a title bar and borders of the style take.
QMargins marco(const QWidget *ventana)
{
    const QRect fuera = ventana->frameGeometry();
    const QRect dentro = ventana->geometry();
    if (fuera != dentro)
        return QMargins(dentro.left() - fuera.left(), dentro.top() - fuera.top(), fuera.right() - dentro.right(),
                        fuera.bottom() - dentro.bottom());
    const QStyle *estilo = ventana->style();
    const int borde = estilo->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, ventana);
    const int barra = estilo->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, ventana);
    return QMargins(borde, barra + borde, borde, borde);
}

const QWidget *principal(const QWidget *sobre)
{
    return sobre ? sobre : frmMain();
}

// Waits for the first show of its window, then sizes and places it once.
class AjusteAlMostrarse : public QObject
{
public:
    AjusteAlMostrarse(QWidget *ventana, QWidget *sobre) : QObject(ventana), m_sobre(sobre) {}
    bool eventFilter(QObject *obj, QEvent *evento) override
    {
        if (evento->type() == QEvent::Show && obj == parent()) {
            auto *ventana = static_cast<QWidget *>(obj);
            ventana->removeEventFilter(this);
            ajusta(ventana, m_sobre);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_sobre;
};

} // namespace

void alMostrarse(QWidget *ventana, QWidget *sobre)
{
    static const char *const pendiente = "tavrinAjustePendiente";
    if (!ventana || ventana->property(pendiente).toBool())
        return;
    ventana->setProperty(pendiente, true);
    ventana->installEventFilter(new AjusteAlMostrarse(ventana, sobre));
}

QRect area(const QWidget *sobre)
{
    const QWidget *s = principal(sobre);
    if (s && s->isVisible() && !s->isMinimized())
        return s->frameGeometry();
    const QScreen *pantalla = s ? s->screen() : QGuiApplication::primaryScreen();
    return pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1280, 720);
}

int anchoTitulo(const QWidget *ventana)
{
    QFont letra = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    letra.setBold(true);
    const int texto = QFontMetrics(letra).horizontalAdvance(ventana->windowTitle());
    // The icon on the left; minimise, maximise and close on the right; a bar's height each.
    const int boton = std::max(24, ventana->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, ventana));
    return texto + 5 * boton;
}

void ajustaGrid(QTableView *grid, int anchoMaximo)
{
    QHeaderView *cabeza = grid->horizontalHeader();
    QHeaderView *filas = grid->verticalHeader();
    // The widths come from the rows the grid shows, never from a walk over the whole table.
    const int precision = filas->resizeContentsPrecision();
    filas->setResizeContentsPrecision(FilasGrid);
    int total = 0;
    for (int i = 0; i < cabeza->count(); ++i) {
        if (cabeza->isSectionHidden(i))
            continue;
        const int contenido =
            std::min(static_cast<const QAbstractItemView *>(grid)->sizeHintForColumn(i), std::max(80, anchoMaximo / 3));
        const int ancho = std::max({cabeza->sectionSize(i), cabeza->sectionSizeHint(i), contenido});
        cabeza->resizeSection(i, ancho);
        total += ancho;
    }
    filas->setResizeContentsPrecision(precision);

    const int bordes = 2 * grid->frameWidth();
    const int lateral = filas->isHidden() ? 0 : filas->sizeHint().width();
    const int ancho = total + bordes + lateral + grid->verticalScrollBar()->sizeHint().width();
    const bool desborda = ancho > anchoMaximo;
    const int alto = bordes + (cabeza->isHidden() ? 0 : cabeza->sizeHint().height()) +
                     FilasGrid * filas->defaultSectionSize() +
                     (desborda ? grid->horizontalScrollBar()->sizeHint().height() : 0);
    grid->setMinimumSize(std::min(ancho, anchoMaximo), alto);
}

void ajusta(QWidget *ventana, QWidget *sobre)
{
    if (!ventana || ventana->isMaximized() || ventana->isFullScreen())
        return;
    const QRect zona = area(sobre);
    const QMargins bordes = marco(ventana);
    const QSize libre = zona.size().shrunkBy(bordes);
    for (QTableView *grid : ventana->findChildren<QTableView *>())
        if (grid->isVisibleTo(ventana))
            ajustaGrid(grid, libre.width() - 2 * bordes.left() - 40);
    // A splitter learns of its children's new minimum sizes only from posted layout requests, and
    // each one it handles posts the next to its own parent.
    for (int nivel = 0; nivel < 8; ++nivel)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *l = ventana->layout())
        l->activate();
    if (ventana->minimumSize() != ventana->maximumSize()) {
        QSize deseado = ventana->size().expandedTo(ventana->sizeHint()).expandedTo(ventana->minimumSizeHint());
        deseado.setWidth(std::max(deseado.width(), anchoTitulo(ventana)));
        ventana->resize(deseado.boundedTo(libre));
    }
    // Centred over the main window (or the area), and all of it inside the area.
    const QWidget *s = principal(sobre);
    QRect lugar(QPoint(), ventana->size().grownBy(bordes));
    lugar.moveCenter(s && s->isVisible() ? s->frameGeometry().center() : zona.center());
    lugar.moveRight(std::min(lugar.right(), zona.right()));
    lugar.moveBottom(std::min(lugar.bottom(), zona.bottom()));
    lugar.moveLeft(std::max(lugar.left(), zona.left()));
    lugar.moveTop(std::max(lugar.top(), zona.top()));
    ventana->move(lugar.topLeft());
}

bool maximizaEn(const QSize &areaPantalla)
{
    return areaPantalla.width() <= 1280 || areaPantalla.height() <= 768;
}

void maximizaOAjusta(QWidget *ventana, QWidget *sobre)
{
    if (!ventana)
        return;
    const QScreen *pantalla = ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
    if (maximizaEn(pantalla ? pantalla->availableGeometry().size() : QSize(1280, 720)))
        ventana->setWindowState(ventana->windowState() | Qt::WindowMaximized);
    else
        ajusta(ventana, sobre);
}

} // namespace geometria
