#pragma once
// The list screening as the customer files see it: the name search over every list and the
// texts of its codes. The compliance subsystem answers it through the data module; until the
// program installs that answer, the screening in force says it could not check (a negative
// code), so nothing that needs a clean screening (the delete of a related person) goes
// through unscreened.

#include <QString>

class CribadoNombres
{
public:
    virtual ~CribadoNombres() = default;

    // The positive code of the list that holds the name (its entry's motive in `motivo`), 0
    // when no list holds it, a negative code when a list could not be read.
    virtual int BuscaNombreEnListas(const QString &nombre, const QString &apPaterno, const QString &apMaterno,
                                    const QString &rfc, bool personaMoral, QString &motivo) = 0;
    // The text of a negative code.
    virtual QString DameErrorLista(int codigo) = 0;
    // The name of the list of a positive code.
    virtual QString DameNombreLista(int codigo) = 0;

    // The screening in force.
    static CribadoNombres &actual();
    // Installs `cribado` (not owned); nullptr goes back to the one that cannot check.
    static void instala(CribadoNombres *cribado);
};
