#pragma once
// What the three relation windows of a company customer (partners, corporate structure,
// beneficial owners) change in the sub-record frame: no principal row, no copy into tCliente,
// no change notice, and a failed field check keeps the unsaved-input mark.

#include "customers/subregistro.h"

class SubregistroRelacion : public TfrmSubregistro
{
protected:
    using TfrmSubregistro::TfrmSubregistro;

    bool principal() const override { return false; }
    void ponPrincipal(bool) override {}
    bool reglaPrincipal() override { return true; }
    QString mensajeMarcaPrincipal() const override { return {}; }
    QString mensajeRechazoPrincipal() const override { return {}; }
    bool copiaPrincipal() override { return true; }
    bool limpiaMarcaTrasCampos() const override { return false; }
    bool conAviso() const override { return false; }
    const ReglasSubregistro::TextosAviso &textosAviso() const override
    {
        static const ReglasSubregistro::TextosAviso ninguno;
        return ninguno;
    }
    QString textoAviso() const override { return {}; }
    // The id given at opening is a detail id.
    QVariant valorLocaliza() const override { return FValor.toInt(); }
};
