#pragma once
// VentanaMovtosCaja: the steps the direct entries-and-exits window and the general-expenses
// window share (one class, so both apply, cancel and print alike): the list of the
// company's direct movements, the capture of a new one, its apply in the order of the rules,
// its cancellation and its receipt. Each window says what differs: which types and concepts
// it offers, whether a breakdown is taken, which rows it lists.

#include "cash/movtoscaja.h"
#include "cash/peticiones.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QGridLayout;

class VentanaMovtosCaja : public QWidget
{
    Q_OBJECT
public:
    struct Configuracion
    {
        QString titulo;
        QString banner;
        bool gastos = false; // type "E" and concept "10061" fixed; no breakdown, no concept check
    };

    VentanaMovtosCaja(const Configuracion &config, QWidget *parent);
    ~VentanaMovtosCaja() override;

    // ---- handlers, callable from tests as from the buttons ----
    void btNuevoClick();
    void btActualizaClick();
    void btCancelarClick();
    void btImprimirClick();
    void btDesgClick();
    void btBuscarClick();
    void btCambUsuarioClick();
    void btFechaClick();
    // The navigator's cancel: the movement being captured is abandoned.
    void AbandonaNueva();

    // What the window asks a person beyond plain messages (the program's dialogs by default).
    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    bool esNueva() const { return FNueva; }
    QString TextoEstado() const;
    // The type and folio of the list's current row; folio 0 when none.
    QPair<QString, int> seleccion() const;
    // Moves the list to the movement; false when it is not listed.
    bool irA(const QString &tipo, int folio);
    void refresca();

    QLabel *pnBanner, *pnEstado, *lbConcepto, *lbCotizacion, *lbImporte, *txImporte;
    QComboBox *cbDivisas, *cbTipos, *cbConceptos;
    QLineEdit *edFecha, *edCantidad, *edCotizacion, *edObservaciones, *edIrA;
    QPushButton *btNuevo, *btActualiza, *btCancelar, *btImprimir, *btDesg, *btBuscar, *btCambUsuario, *btCerrar,
        *btFecha;
    QRadioButton *optIngr, *optEgr;
    QTableView *grid;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

    // The type of the movement being captured.
    QString tipoCapturado() const;
    // Rate field for the currency and type chosen.
    void AjustaCotizacion();
    void MuestraEstado();

private:
    void creaControles();
    void abreDatos();
    void cargaListas();
    db::Filter filtroLista() const;
    MovtosCaja::Movimiento capturado() const;
    int divisaCapturada() const;
    bool rechaza(const QString &texto, QWidget *foco);
    // Steps 3 and 4 of the apply: the breakdown of currency 1; false when it stops the apply.
    bool revisaDesglose(MovtosCaja::Movimiento &m, const MovtosCaja::Divisa &divisa);
    bool llevaDesglose(int numero, const MovtosCaja::Divisa &divisa) const;

    Configuracion F_Config;
    std::unique_ptr<db::Dataset> m_movtos;
    std::unique_ptr<db::DatasetModel> m_modelo;
    QVariantList m_divisasLista;
    bool FNueva = false;
    bool FDesgloseRegistrado = false;
    bool FPrimerDesglose = true;
};
