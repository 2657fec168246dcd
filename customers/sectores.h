#pragma once
// The occupations, professions, activities or lines of business of the customers (TfrmSector,
// tied to the official activities) and the customer groups (TfrmGpoCltes, rows of the currency
// table marked as groups). "1000" "No Aplica" and group 7 are the system's own.

#include "shell/catalogo.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Sectores {
// The customer's name as the refusals show it: the name, the paternal surname when there is
// one and the maternal one only after it.
QString NombreUsuario(const QString &nombre, const QString &paterno, const QString &materno);
// The refusal of deleting the occupation: a customer of any company, or an activity of a
// customer's file, names it. Empty when it may go.
QString SectorEnUso(const QString &claveSector, const QString &descripcion);
// Whether the official activity key is in this computer's catalogue.
bool ExisteActividad(const QString &clave);
// Where the number of a new customer group is drawn from: the numbers 10 to 99 of every row of
// the currency table (10 when there is none) until 99 is taken, then the whole table.
db::NumberDraw SorteoGrupo(const db::Database &db);
// The refusal of deleting the group: the system's own, a customer of it, an operation of the
// active company. Empty when it may go.
QString GrupoEnUso(qint64 numeroDivisa, const QString &nombre);
} // namespace Sectores

class TfrmSector : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmSector(QWidget *parent = nullptr);
    // The official activity through the picker.
    void BuscaActividad();
    // Inverts the risk flag of the row; a later "&Grabar" stores it.
    void AlternaRiesgo();

    QLabel *lbClave;
    QLineEdit *edSector, *edClaveActividad;
    QCheckBox *chAltoRiesgo;
    QPushButton *btBuscaActividad;
    std::function<bool(const QString &texto, QString &clave, QString &descripcion)> obtenActividad;

protected:
    void nuevoRegistro() override;
    void antesDeGrabar(bool nuevo) override;
    void despuesDeGrabar(bool nuevo) override;
    QString rechazoModificacion() override;
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    SalidaDeFila salidaDeFila() const override { return SalidaDeFila::Descarta; }
    void estadoCampos() override;

private:
    bool esNoAplica();
    bool m_abreSelector = false;
};

class TfrmGpoCltes : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmGpoCltes(QWidget *parent = nullptr);

    QLabel *lbClave;
    QLineEdit *edDivisa;

protected:
    void nuevoRegistro() override;
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    SalidaDeFila salidaDeFila() const override { return SalidaDeFila::Graba; }
    void estadoCampos() override;
};
