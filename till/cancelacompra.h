#pragma once
// "Cancelar" of the purchase window: a printed purchase is marked cancelled with its reason,
// never deleted, once the rules that protect the stock, the invoices, the related movements
// and the closed days let it and the person's level allows it. The mark, the customer's
// profile of the month and the removal of the operation's alert and breakdown rows are one
// transaction; the central copy is marked after the commit.

#include "till/validacompra.h"

#include <QString>
#include <optional>

class TdmMain;
class CapturaCompra;

class CancelaCompra
{
public:
    enum class Foco { Ninguno, Nuevo };
    struct Resultado
    {
        bool cancelada = false;
        Foco foco = Foco::Ninguno;
        // The purchase has a form of payment to cancel first: the window opens it.
        bool abreFormaPago = false;
    };

    CancelaCompra(TdmMain &dm, CapturaCompra &captura, const PreguntasCaja &preguntas);

    // The whole routine on the list's current row.
    Resultado cancela();

    // The refusals before the reason, each shown; nothing when the purchase may be cancelled.
    std::optional<Resultado> rechazo();
    // Whether the purchase is still whole in the stock of its currency (the locked-database
    // notice is shown when the stock cannot be rebuilt); nothing when locked.
    std::optional<bool> enExistencias();
    // The reason, typed or given with the authorization the person's level needs; nothing
    // (the refusal shown) when there is none.
    std::optional<QString> motivo();
    // Steps 10 to 13 in one transaction; throws (nothing changed) when one of them fails.
    void aplica(const QString &motivo);

private:
    TdmMain &m_dm;
    CapturaCompra &m_captura;
    const PreguntasCaja &m_preguntas;
};

// The reason of a cancellation at the till: a person of level above 1 (or of level 1 when the
// house says so) needs a supervisor's authorization, whose reason is taken; the others type the
// reason. Nothing when refused or not given (the person was told why).
std::optional<QString> MotivoDeCancelacion(TdmMain &dm, const PreguntasCaja &preguntas);
