#pragma once
// Cliente: the text a list hit of a related person is recorded with, and how the list
// library reaches the customer files' relations (ConsultaClte.DameRelacionPersona), which
// live in the customer subsystem: the program installs the source at start-up and the tests
// their own. Without one installed no relation is found.

#include <QString>

class TdmMain;

namespace Cliente {

// The first relation of a related person: the customer it belongs to and the person.
struct RelacionPersona
{
    QString ClaveCliente;
    int IdRelTipo = 0;
    QString Nombre;
    QString ApellidoPaterno;
    QString ApellidoMaterno;
    bool PersonaMoral = false;
};

class FuenteRelaciones
{
public:
    virtual ~FuenteRelaciones() = default;
    // False when the person has no relation or it could not be read.
    virtual bool DameRelacionPersona(int idPersona, RelacionPersona &relacion) = 0;

    // nullptr: none (no relation is ever found). Not owned.
    static void instala(FuenteRelaciones *fuente);
    static FuenteRelaciones *actual();
};

// With the person's relation: `claveCliente` becomes its customer and `motivo` the prefix of
// the relation's kind, the person's name, "ENCONTRADO EN LISTAS POR EL MOTIVO: " and the
// former reason. Without one both stay as they are; false then.
bool DameTextoRelacionado(int idPersona, QString &claveCliente, QString &motivo);

} // namespace Cliente
