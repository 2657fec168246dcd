#pragma once
// TfrmUnidades: the units of measure in which a group's articles are weighed or counted.
// A unit a group uses stays.

#include "pawn/catalogoempenos.h"

class QLineEdit;

class TfrmUnidades : public CatalogoEmpenos
{
    Q_OBJECT
public:
    explicit TfrmUnidades(QWidget *parent = nullptr);

    QLineEdit *edUnidad;

protected:
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    // The grid is where a unit is written: leaving a changed row stores it.
    SalidaDeFila salidaDeFila() const override { return SalidaDeFila::Graba; }
};
