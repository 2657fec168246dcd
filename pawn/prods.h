#pragma once
// TfrmProds: the generic articles a ticket's items are chosen from, with the loan per unit
// they propose, its ceiling, the informative prices and the gold purity. The type of an article
// is chosen once, when it is added; an article a ticket of the active company holds stays.

#include "pawn/catalogoempenos.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmProds : public CatalogoEmpenos
{
    Q_OBJECT
public:
    explicit TfrmProds(QWidget *parent = nullptr);

    void btGruposClick();

    QLineEdit *edProducto, *edPrecioBase, *edPrecioTope, *edPrecioMinInfo, *edPrecioMaxInfo, *edTipoProd;
    QComboBox *cbClaveGrupo;
    QPushButton *btGrupos;
    // "8 &Kilates" to "24 Ki&lates", then "&Otro Tipo:".
    std::array<QCheckBox *, 7> chTipos{};
    QCheckBox *chOtro = nullptr;

protected:
    void nuevoRegistro() override;
    void antesDeGrabar(bool nuevo) override;
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    void estadoCampos() override;

private:
    void tipoMarcado(QCheckBox *casilla);
    void muestraTipo(int kilataje);
};
