#pragma once
// "&Imprimir" of a new purchase after its checks: the compliance rules on a named customer
// (list hit, risk level, accumulation, relevant and unusual operations), each asking the
// cashier whether to go on and the compliance officer's authorization, then the save, the
// receipt, the mirror and the alerts through the engine shared with the sale.

#include "till/grabaoperacion.h"
#include "till/validacompra.h"

class CapturaCompra;

// Whether a relevant operation needs an authorization at level 0: PedirAutoriz 1, not a
// supplier, and a natural person or a legal person from 8,000 USD on.
bool AutorizacionRelevante(bool pedirAutoriz, bool proveedor, bool personaMoral, double usd);
// The observation of a list hit's alert row: the list's label and the description part.
QString TextoLista(int codigo, const QString &descripcion);

class RegistraCompra
{
public:
    RegistraCompra(TdmMain &dm, CapturaCompra &captura, const PreguntasCaja &preguntas);

    // Steps 9 to 16.
    ValidaCompra::Resultado registra();

    // A sale of documents relates the documents it takes within its save: what the save runs
    // inside its transaction and after its commit.
    std::function<void(GrabaOperacion::Renglon &renglon)> documentosVendidos;

    // Steps 9 to 12 on the captured row: the alert rows and the data of the save gathered in
    // `datos`; a refusal (or a No) ends with its result.
    std::optional<ValidaCompra::Resultado> aplicaReglas(DatosGrabacion &datos);

private:
    TdmMain &m_dm;
    CapturaCompra &m_captura;
    const PreguntasCaja &m_preguntas;
};
