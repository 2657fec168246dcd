#pragma once
// TfrmGrpProds: the article groups with the terms and rates of their loans: a ticket takes its
// term and rate from its group, and a payment the group's daily rate and least interest. A
// group an article uses stays.

#include "pawn/catalogoempenos.h"

class QComboBox;
class QLineEdit;

class TfrmGrpProds : public CatalogoEmpenos
{
    Q_OBJECT
public:
    explicit TfrmGrpProds(QWidget *parent = nullptr);

    QLineEdit *edGrupo, *edPorcComisDiaria, *edPorcComisMens, *edPorcComisMin, *edPrestamoBase, *edImpIntMin,
        *edDiasPlazo;
    QComboBox *cbClaveUni;

protected:
    void antesDeGrabar(bool nuevo) override;
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    void showEvent(QShowEvent *event) override;
};
