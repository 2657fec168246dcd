#pragma once
// TfrmListaUsrBloq: the blocked-persons side (the house's blocked persons and the UN list) of
// the list window. A person added under the name of a customer is written down as a detection
// of the active company, and the detection window follows the window.

#include "compliance/listapsr.h"

class TfrmListaUsrBloq : public TfrmListaPSR
{
    Q_OBJECT
public:
    explicit TfrmListaUsrBloq(QWidget *duenio = nullptr);

    // Shows the window modally; true when a customer was detected while adding a person.
    bool MuestraLista();
    bool resultado() const { return FResultado; }

protected:
    void DespuesDeAgregar(int clave) override;

private:
    bool FResultado = false;
};
