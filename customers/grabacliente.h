#pragma once
// GrabaCliente: the save of a customer's file without a window. The customer window fills a
// record of tCliente's columns and the state of its file, and the save draws the key, tidies the
// names, checks the data at the caller's strictness level, refuses a duplicate of the same
// company, screens the customer and its administrator, registers it centrally and writes it.
//
// The write is one transaction on the main database: the key is drawn inside it, the customer
// row goes first, then its principal telephone, address, activity and identification and the
// administrator's person and relation; any failure rolls everything back and leaves the record
// as the window holds it, to be saved again. The principal rows' plain messages, the change
// notice to the compliance officer and the corporate-structure demand come after the commit.
//
// Errors: database failures inside the write are shown (TdmMain::MuestraErrorBD) and reported
// as a refusal; nothing here throws to the window.

#include "core/datamain.h"
#include "core/db/nextnumber.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace GrabaCliente {

// tCliente's columns by name, as the window holds the record.
using Registro = QVariantMap;

// The window's tabs a refusal selects before it moves the focus.
enum class Pestana { Ninguna, DatosBasicos, DatosAdicionales, PerfilYConocimiento };

// Object names of the controls a refusal focuses.
namespace Foco {
inline const QString Nombre = QStringLiteral("edNombre");
inline const QString ApPaterno = QStringLiteral("edApPaterno");
inline const QString ApMaterno = QStringLiteral("edApMaterno");
inline const QString Genero = QStringLiteral("cbGenero");
inline const QString Calle = QStringLiteral("edDomicilio");
inline const QString NumExt = QStringLiteral("edNumExt");
inline const QString Colonia = QStringLiteral("edColonia");
inline const QString CP = QStringLiteral("edCP");
inline const QString Ciudad = QStringLiteral("cbCiudad");
inline const QString Fecha = QStringLiteral("edFecNac");
inline const QString RFC = QStringLiteral("edRFC");
inline const QString Actividad = QStringLiteral("cbSector");
inline const QString Nacion = QStringLiteral("cbNacion");
inline const QString PaisNac = QStringLiteral("cbPaisNac");
inline const QString Ident = QStringLiteral("edIdent");
inline const QString TipoId = QStringLiteral("cbTipoId");
inline const QString Registro = QStringLiteral("edClaveORegistro");
inline const QString NombAdmon = QStringLiteral("edNombAdmon");
inline const QString ApPatAdmon = QStringLiteral("edApPatAdmon");
inline const QString ApMatAdmon = QStringLiteral("edApMatAdmon");
inline const QString ObjetoSocial = QStringLiteral("mmObjetoSocial");
inline const QString CapitalSocial = QStringLiteral("edCapitalSocial");
inline const QString Grabar = QStringLiteral("btActualiza");
inline const QString Cerrar = QStringLiteral("btCerrar");
} // namespace Foco

// What the checks read of the catalogues for the record (the window's lookup fields).
struct Catalogos
{
    QString ClavePaisDomic; // the country of the address's city
    QString Ciudad;         // the city's name
    QString Sector;         // the occupation's name
    QString ClaveActividad; // the occupation's official activity
    bool PermOpsGdes = false;
    QString ClavePaisUIF; // the nationality's UIF key
    QString TipoId;       // the identification type's name
    QString NivelRiesgo;  // the risk level's name
};
Catalogos LeeCatalogos(const Registro &r);

// A refusal of the checks: the warning, the tab to select and the control to focus.
struct Rechazo
{
    QString mensaje;
    Pestana pestana = Pestana::Ninguna;
    QString foco;
    bool abrePaises = false; // the countries catalogue opens on the nationality first
};

// The next key of a new customer of the company: 10000001 unless the highest key, read as a
// number, is above 9,999,999, then that plus one.
QString NuevaClave(int empresa);
// The draw behind it, for db::insertWithNextNumber inside the transaction that inserts the
// customer. Throws db::DbError.
db::NumberDraw SorteoClave(int empresa);

// The names joined as the window shows them: name, then each non-empty surname.
QString NombYApellidos(const QString &nombre, const QString &paterno, const QString &materno);

// Steps before the checks: a name with a company suffix makes a legal person, whose surnames
// are cleared and whose missing identification becomes its key; the RFC upper-cased, trailing
// blanks removed, the foreign mark from the nationality, the default group.
void Normaliza(Registro &r, bool fideicomiso);

struct ContextoValida
{
    int nivelExigencia = 0;
    bool fideicomiso = false; // the trust box as displayed
    QDate hoy = QDate::currentDate();
};

// True when the record may be saved; otherwise the refusal to show.
bool ValidaDatos(const Registro &r, const Catalogos &cat, const ContextoValida &ctx, Rechazo &rechazo);

// A customer of the company already holding the name, the identification or the RFC.
struct Duplicado
{
    QString mensaje; // with its final "." and, in edit, the sentence that nothing is applied
    QString clave;
    QString ident;
};
// `claveExcluida` (the customer's own key in edit) is never a duplicate.
bool BuscaDuplicado(const Registro &r, const QString &claveExcluida, Duplicado &duplicado);

// The four texts of the change notice, in the order address, telephone, activity, identification.
struct Instantanea
{
    QString domicilio, telefono, actividad, identificacion;
    friend bool operator==(const Instantanea &, const Instantanea &) = default;
};
Instantanea TomaInstantanea(const Registro &r, const Catalogos &cat);

// The window's file state that the save reads and changes.
struct EstadoFicha
{
    bool modoNuevo = false;
    bool modoEdicion = false;
    int nivelExigencia = 0;
    bool altaPendiente = false;
    bool modificado = false;
    bool fideicomiso = false;
    QString claveUsuario, identUsuario;
    QString claveEmpresaRep, identEmpresaRep;
    QString nombreAnterior, admonAnterior;
    Instantanea antes;
    bool bloqueadoUsuario = false;
    bool bloqueadoAdmon = false;
    bool bloqueoEnAlta = false; // the screening that set a flag ran on a new customer
};

// Going into edit: the previous names and the before-snapshots are kept.
void IniciaEdicion(const Registro &r, EstadoFicha &estado);

// How a save ended.
enum class Final {
    Detenido,      // stopped: the record stays in the window (see rechazo for the focus)
    Cerrar,        // the window closes (duplicate or refused screening); nothing saved
    Grabado,       // saved; the window passes to edit mode on the customer
    Representante, // saved a company that needs its representative: start a new record
};

struct Resultado
{
    Final final = Final::Detenido;
    Rechazo rechazo; // the focus (and tab) after the save, also when it succeeded
};

// The notices the save shows in a coloured window (TfrmConfirma::MuestraAviso); colours are the
// callers' numbers, blue-green-red.
struct Aviso
{
    QString titulo, texto;
    int colorFondo = 16777215, colorTexto = 8388608, colorTitulo = 65535;
};

// The whole save of "Grabar", with what the customer folder cannot reach itself as hooks the
// window (or a test) fills.
class Grabacion
{
public:
    // A coloured notice; without it, a warning of the dialog service with title and text.
    std::function<void(const Aviso &)> muestraAviso;
    // The corporate-structure window for a new officer of the customer.
    std::function<void(const QString &clave, const QString &nombre)> abreEstructuraCorp;
    // The owner of the file when the save runs (the window's own checks before the rules).
    Resultado Graba(Registro &r, EstadoFicha &estado);

    // After every save in edit mode: the mail to the compliance officer, when the mail is
    // configured and the company has the officer's address. True when a mail went out.
    static bool AvisaCambiosOficial(const Registro &r, const Catalogos &cat, const EstadoFicha &estado);

    // Previous name in the blocked or UN list: the critical notice, and true (the change is refused).
    bool ValidaCambioNombre(const QString &anterior, bool esAdmon, bool personaMoral);

private:
    void aviso(const Aviso &a);
};

// Relates a representative to the company it represents (tRelCltes): person → company, company
// → person when the company has no relation yet, and person → person when missing; nothing when
// the relation already existed. False (after its box) on a database failure.
bool RelacionaConEmpresa(const QString &clavePersona, const QString &claveEmpresa);

// What the close of the file reports to compliance: the blocked-person unusual operations.
// Arguments of TfrmUsrInusual::AgregaUsuario: key, automatic, remarks, reason, class, related person.
using AgregaInusual = std::function<bool(const QString &clave, bool automatico, const QString &observaciones,
                                         const QString &motivo, int clase, bool relacionado)>;
void ReportaBloqueados(const EstadoFicha &estado, const QString &nombYApellidosAdmon, const AgregaInusual &agrega);

} // namespace GrabaCliente
