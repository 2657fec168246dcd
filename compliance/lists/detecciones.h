#pragma once
// Detecciones: the work on the customers found in the lists (tUsrDetecBloq): the texts and
// the report class with which each is added as an unusual operation of 24 hours, the done
// mark, and the search of every customer of the active company in the blocked-persons side
// of the list. The detection window shows and acts; the rules are here.
//
// The unusual-operation capture lives in a later unit: the program installs it through
// AltaInusual; without one a detection cannot be worked off and stays pending.

#include "compliance/lists/listas.h"
#include "core/db/dataset.h"

#include <QString>
#include <memory>

class TdmMain;

namespace Detecciones {

// TfrmUsrInusual.AgregaUsuario as the detection window calls it.
class AltaInusual
{
public:
    virtual ~AltaInusual() = default;
    // Captures the unusual operation of the customer; true when a row was added.
    virtual bool AgregaUsuario(const QString &claveCliente, bool automatico, const QString &observacion,
                               const QString &motivo, int clase, bool perRel) = 0;
    // nullptr: none. Not owned.
    static void instala(AltaInusual *alta);
    static AltaInusual *actual();
};

inline const QString kSinCaptura =
    QStringLiteral("La captura de Operaciones Inusuales no está disponible.\rLa detección sigue pendiente.");

// The full name: Nombre, and for a natural person the surnames that are not empty.
QString NombreCompleto(const QString &nombre, const QString &paterno, const QString &materno, bool personaMoral);

// "&Agregar como Inusual..." on the blocked side, "&Agregar como Alerta..." on the SDN side.
QString TituloAgregar(bool listaBlq);

struct Alta
{
    QString aviso, observacion, motivo;
    int clase = 0;
};
// The notice, observation, reason and report class of a detection.
Alta TextosAlta(const QString &nombre, bool listaBlq, bool perRel, const QString &motivoDeteccion);

// The detections of the active company: pending only, or all. Columns of tUsrDetecBloq with
// the customer's name parts; calculated "NombreCompleto", "Status" and "Lista" ("Bloq" or "OFAC").
std::unique_ptr<db::Dataset> AbreDetecciones(TdmMain &dm, bool todos);
// The customers of the active company but "10000000", with the calculated "NombreCompleto".
std::unique_ptr<db::Dataset> AbreClientes(TdmMain &dm);

// AgregadoInus yes on the detection; false when it could not be written (logged).
bool MarcaAgregado(TdmMain &dm, int empresa, const QString &claveCliente);

// Every customer of `clientes` (from the first) searched by exact name in the list; a hit of
// the blocked-persons (10) or UN (11) list adds a detection unless the company has one for
// that customer. The detections added.
int BuscaEnListaPSR(TdmMain &dm, db::Dataset &clientes, const Listas::Avance &avance = {});

} // namespace Detecciones
