#pragma once
// TfrmNivRiesgo: the customers' risk levels (tNivRiesgo). The three levels of the system
// ("100" to "102") can be neither changed nor deleted; a new level's key is the highest
// key as a number plus one, drawn inside its insert. Level 0 only.

#include "shell/catalogo.h"

class QLineEdit;

class TfrmNivRiesgo : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmNivRiesgo(QWidget *parent = nullptr);

    void btNuevaClick() { Nuevo(); }
    bool btActualizaClick() { return Graba(false); }
    void btBorrarClick() { Borra(); }
    void btCerrarClick() { close(); }

    QLineEdit *edNivelRiesgo, *edComentarios;

protected:
    void antesDeGrabar(bool nuevo) override;
    QString rechazoModificacion() override;
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    void showEvent(QShowEvent *event) override;
    // Closing drops a row being edited; leaving it for another row asks first.
    SalidaDeFila salidaDeFila() const override { return m_cerrando ? SalidaDeFila::Descarta : SalidaDeFila::Pregunta; }
    void closeEvent(QCloseEvent *event) override;

private:
    QString nombre();
    bool m_revisado = false;
    bool m_cerrando = false;
};
