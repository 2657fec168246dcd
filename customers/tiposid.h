#pragma once
// The identification types of the customers' documents (tTiposId) and their window
// TfrmTiposId: a plain grid of the rows with one statement for each change. "100" "Asignada
// por la Empresa" is the system's own. A type in use by a customer (here, or at the central
// server when the link is on) cannot be deleted.

#include "core/db/database.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace TiposId {

struct Tipo
{
    QString clave;
    QString descripcion;
};

inline const QString ClaveEmpresa = QStringLiteral("100");

// Every type (throws DbError).
QList<Tipo> Lista();
// Adds the type under the next key (100 on an empty table), drawn inside the insert's
// transaction; returns the key (throws DbError).
QString Agrega(const QString &descripcion);
void Cambia(const QString &clave, const QString &descripcion);
void Borra(const QString &clave);

struct Uso
{
    bool centralFallo = false;    // the central server could not be asked: nothing may go
    std::optional<QString> quien; // the customer's name, when one holds the type
};
// Who holds the type: with the central link on, a customer at the central server first, then
// a customer or an identification of the active company (throws DbError for the local check).
Uso UsoDelTipo(const QString &clave);

} // namespace TiposId

class TfrmTiposId : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmTiposId(QWidget *parent = nullptr);

    // The buttons' steps, callable from tests as from the buttons.
    void Carga();
    void btNuevoClick();
    void btEditarClick();
    void btGrabarClick();
    void btBorrarClick();
    // A click on a grid row: shows it and ends a new or edit mode.
    void SeleccionaFila(int fila);

    QTableWidget *grid;
    QLabel *lbDescripcion;
    QLineEdit *edDescripcion;
    QPushButton *btNuevo, *btEditar, *btGrabar, *btBorrar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    enum class Modo { Ninguno, Nuevo, Edita };
    void terminaModo();
    void cajaEditable(bool editable);
    QString claveSeleccionada() const;
    void advierte(const QString &texto);

    Modo m_modo = Modo::Ninguno;
    bool m_grabando = false;
    bool m_cargado = false;
};
