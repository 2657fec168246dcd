#pragma once
// What "&Imprimir" of the purchase window checks before anything is written: the reprint of a
// saved row under the house's authorization rules, and for a new purchase the date, the fields,
// the rate against the preset one, the breakdown, the identification and amount limits of the
// general public and the customer file. Each refusal tells the person why and says where the
// focus goes; the window only moves it.

#include <QString>
#include <functional>
#include <optional>

class TdmMain;
class CapturaCompra;

// What the supervisor dialog answered: who authorized (the access key; empty for the compliance
// officer's mailed code), with which level and the cancellation reason typed there.
struct Autorizacion
{
    bool dada = false;
    int nivel = -1;
    QString clave;
    QString motivo;
    QString nombre; // the authorizer's name
};

// The questions the till's rules put to a person, replaceable so that the windows run headless.
struct PreguntasCaja
{
    // TfrmAutoriza.PideAutorizacion with the reason text, and its cancellation-reason box
    // when `pideMotivo`.
    std::function<Autorizacion(const QString &motivo, bool pideMotivo)> autoriza;
    // TfrmCapTexto.CapturaTexto: the text accepted, nothing when given up.
    std::function<std::optional<QString>(const QString &titulo, const QString &mensaje, const QString &indicacion)>
        capturaTexto;
    // TfrmDarCambio.PideCantidadRecibida in quantity mode: the amount received, 0 when none.
    std::function<double(double cantidad, const QString &divisa)> recibido;
    // The same in money mode, for the pesos of a sale.
    std::function<double(double importe, const QString &moneda)> recibidoImporte;

    static PreguntasCaja delPrograma();
};

namespace AvisosCaja {
// "Aviso de Control Interno": yellow title, navy text on white.
void Control(const QString &texto);
// "Notificación": grey title, navy text on white.
void Notificacion(const QString &texto);
// "Notificación" in the colours of the control notice.
void NotificacionControl(const QString &texto);
// "Alerta": red title and text on white.
void Alerta(const QString &texto);
// An input error: the warning box under the program's title.
void Advertencia(const QString &texto);
// A Yes/No question box.
bool Pregunta(const QString &texto);

// A supervisor's authorization good for a rate change, a reprint or a cancellation: given with
// level 0 or 1, and not by the person at the till with his own key (he would be authorizing
// himself). The officer's mailed code counts as level 0.
bool AutorizaSupervisor(const TdmMain &dm, const Autorizacion &a);
} // namespace AvisosCaja

class ValidaCompra
{
public:
    // Where the focus goes after the routine.
    enum class Foco {
        Ninguno,
        Fecha,
        Divisa,
        Cantidad,
        Cotizacion,
        NumCheque,
        TipoDocto,
        Remitente,
        Banco,
        Cuenta,
        BotonDesglose,
        Importe,
        BotonDesgImporte,
        Imprime,
        Cerrar,
        Nuevo,
        BuscaCliente,
    };
    enum class Fin {
        Nada,        // an empty list, or the person said No
        Rechazada,   // a refusal was shown; the row stays as captured
        Impresa,     // a saved row was reprinted, or marked printed and printed
        PideCliente, // the customer must be picked with `nivelExigencia`
        PideDesglose, // message 1040 is due: the quantity breakdown opens afterwards
        Registra,    // every check passed: the save goes on
    };
    struct Resultado
    {
        Fin fin = Fin::Nada;
        Foco foco = Foco::Ninguno;
        int nivelExigencia = -1;
    };

    ValidaCompra(TdmMain &dm, CapturaCompra &captura, const PreguntasCaja &preguntas);

    // Steps 0 to 8. `importeVisible` says whether the window shows the amount edit (the focus
    // of an amount breakdown that does not match).
    Resultado revisa(bool importeVisible);

    // The steps one by one, each nothing when it passes.
    std::optional<Resultado> revisaGuardada();
    std::optional<Resultado> revisaFecha();
    std::optional<Resultado> revisaCampos();
    // A sale of documents only to exchange houses and financial institutions.
    std::optional<Resultado> revisaVentaDocumento();
    std::optional<Resultado> revisaCotizacion();
    std::optional<Resultado> revisaDesglose(bool importeVisible);
    std::optional<Resultado> revisaLimites();
    std::optional<Resultado> revisaExpediente();

private:
    TdmMain &m_dm;
    CapturaCompra &m_captura;
    const PreguntasCaja &m_preguntas;
};
