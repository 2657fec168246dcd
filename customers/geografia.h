#pragma once
// The places a customer file points at: countries (TfrmPaises), states or provinces
// (TfrmEstados, on the data module's rules for tEstados) and cities (TfrmCiudades, tied to the
// official localities), each with its high-risk flag. Stores and deletes go to the change
// journal; a stored country also goes to the central server when the link is on.

#include "shell/catalogo.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Geografia {
// The country's name as it is stored: accented vowels plain, "Ñ" kept.
QString NombrePais(const QString &typed);
// The refusal of deleting a country: a state or a customer (nationality or country of birth)
// names it. Empty when it may go.
QString PaisEnUso(const QString &clavePais);
// Whether the official locality key is in this computer's catalogue.
bool ExisteLocalidad(const QString &clave);
} // namespace Geografia

class TfrmPaises : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmPaises(QWidget *parent = nullptr);
    // Shows the window modally on the country (the first row when empty) and frees it.
    static void MuestraPais(const QString &clavePais);
    // Positions on the country; false when it is not there.
    bool PosicionaEn(const QString &clavePais);

    QLabel *lbClave;
    QLineEdit *edPais, *edCodigoTelInt, *edClavePaisUIF, *edClaveISO;
    QCheckBox *chAltoRiesgo;

protected:
    void nuevoRegistro() override;
    void antesDeGrabar(bool nuevo) override;
    void despuesDeGrabar(bool nuevo) override;
    void despuesDeRechazo() override;
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    bool buscaTexto(const QString &texto) override;
    void estadoCampos() override;

private:
    QString m_existente; // the key of the country a new row repeated
};

class TfrmEstados : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmEstados(QWidget *parent = nullptr);
    void btPaisesClick();
    // Inverts the row's risk flag and stores it.
    void AlternaRiesgo();

    QLabel *lbClave;
    QLineEdit *edEstado, *edClaveEntFedNac;
    QComboBox *cbPais;
    QCheckBox *chAltoRiesgo;
    QPushButton *btPaises;
    // Opens the countries window; tests put a stand-in.
    std::function<void()> abrePaises = [] { TfrmPaises::MuestraPais(QString()); };

protected:
    QString preguntaBorrado() override { return {}; } // the data module's handler asks
    SalidaDeFila salidaDeFila() const override { return SalidaDeFila::Graba; }
    void estadoCampos() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void llenaPaises();
};

class TfrmCiudades : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmCiudades(QWidget *parent = nullptr);
    // Creates the window, shows it modally and frees it.
    static void Muestra();
    void btEstadosClick();
    // The official locality of the city through the picker.
    void BuscaLocalidad();
    void AlternaRiesgo();

    QLabel *lbClave, *lbPais;
    QLineEdit *edCiudad, *edClaveLocalidad, *edLada;
    QComboBox *cbEstado;
    QCheckBox *chAltoRiesgo;
    QPushButton *btEstados, *btBuscaLocalidad;
    // The picker and the states window; tests put stand-ins.
    std::function<bool(const QString &texto, QString &clave, QString &localidad)> obtenLocalidad;
    std::function<void()> abreEstados;

protected:
    void nuevoRegistro() override;
    void antesDeGrabar(bool nuevo) override;
    void despuesDeGrabar(bool nuevo) override;
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    bool buscaTexto(const QString &) override { return false; }
    SalidaDeFila salidaDeFila() const override { return SalidaDeFila::Descarta; }
    void estadoCampos() override;

private:
    void llenaEstados();
    bool m_abreSelector = false;
};
