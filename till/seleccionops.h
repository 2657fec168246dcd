#pragma once
// What the two invoicing windows of a day's operations share: the date of the operations, the
// grid of the pending ones and the grid of the chosen ones with the four buttons that move rows
// between them, and the search of a folio. Each window adds its type, its totals and its
// generation.

#include "till/listasfactura.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;
class TdmMain;
namespace db {
class DatasetModel;
}

// What the invoicing windows ask of later parts of the program, filled in at start-up; a test
// puts its own.
struct EnlacesFacturacion
{
    // The receiver chosen for a voucher of `fecha` (mode 2 of the customer choice): the key, or
    // nothing when cancelled. Empty: the proposed key is kept.
    std::function<std::optional<QString>(QWidget *duenio, const QString &clave, const QDate &fecha)> eligeReceptor;
    // The customer file on that customer, to complete its data. Empty: nothing opens.
    std::function<void(QWidget *duenio, const QString &clave)> abreCliente;
    // Sends one mail (TfrmEnviaMail.EnviaCorreo): true when it was NOT sent. Empty: not sent.
    std::function<bool(const QString &titulo, const QString &remitente, const QString &servidor,
                       const QString &password, const QString &destinatarios, const QString &asunto,
                       const QString &adjunto1, const QString &adjunto2, const QStringList &cuerpo)>
        enviaCorreo;
    // The change of person at a working window (true when another person logged in). Empty: none.
    std::function<bool(QWidget *ventana)> cambiaPersona;

    static EnlacesFacturacion &actuales();
};

// The folio typed in a "Ir al Folio:" field: nothing when the field is empty (it takes the focus)
// or holds no integer (`mensaje` shown, the field emptied when `limpia`, the focus back).
std::optional<int> FolioEscrito(QLineEdit *campo, const QString &mensaje, bool limpia);

class SeleccionOperaciones : public QDialog
{
    Q_OBJECT

public:
    SeleccionOperaciones(TdmMain &dm, const QString &tipo, bool importeRedondeado, QWidget *owner);
    ~SeleccionOperaciones() override;

    QLineEdit *edFecha, *edIrA;
    QToolButton *btFecha;
    QTableView *grdMovtos, *grdSel;
    QPushButton *btAdd, *btAll, *btQuitar, *btQuitAll, *btBuscar, *btImprimir, *btCerrar;
    QLabel *labPendientes, *labSeleccionadas;

    ListasFactura &listas() { return m_listas; }
    // The typed date; invalid when the field does not hold one.
    QDate fecha() const;
    void ponFecha(const QDate &fecha);

    void btAddClick();
    void btAllClick();
    void btQuitarClick();
    void btQuitAllClick();
    void btBuscarClick();
    // Leaving the date: the checks of the field, then the reload; false when refused.
    bool edFechaExit();

protected:
    // The day's rows of the type into the temporary table: 2 when another computer holds it.
    virtual int cargaDia() = 0;
    // After every change of the chosen list.
    virtual void CalculaTotales() = 0;
    // The not-found text of a folio search.
    virtual QString noEncontrado(int folio) const = 0;
    // Where the focus goes when there is nothing to add.
    virtual QWidget *focoSinPendientes() = 0;

    // The date checks before a generation, `clase` "Comprobantes" or "Facturas": a voucher of
    // several operations only for a closed day (the lists are reloaded), none before the start
    // of operations or on a non-working day. False when refused (told, focus on the date).
    bool checaFechaGeneracion(int numero, const QString &clase);
    // The reload of both lists.
    void CargaOperaciones();
    void refrescaGrids();
    void habilitaAcciones(bool habilitadas);
    // Where the window's own controls go, between the date and the grids.
    QVBoxLayout *cuerpo() const { return m_cuerpo; }

    TdmMain &m_dm;
    bool m_masivo = false;

private:
    void abreModelos();

    ListasFactura m_listas;
    std::unique_ptr<db::DatasetModel> m_modeloPend, m_modeloSel;
    QVBoxLayout *m_cuerpo;
};
