#pragma once
// RegistroInusual: the rules behind the unusual-operation capture (TfrmUsrInusual), without
// widgets: the customer's data shown, the effect of the four options on the row, the post
// through the alert writer in one transaction, the printed notice for a blocked person and
// the compliance officer's mail. Routines that read or write the database throw db::DbError.

#include "compliance/lists/relevan.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class TdmMain;

namespace RegistroInusual {

// Report classes the callers pass.
enum Clase { Normal = 0, Horas24 = 1, PersonaBloqueada = 2 };

// The four options of the window, and none.
enum class Opcion { Ninguna, Normal, Horas24, PersBloq, PosibleInusual };

inline const QString kSinMotivo =
    QStringLiteral("Debe registrar el Motivo\rpor él que se Considera como Operación Inusual.");
inline const QString kDescripcionManual =
    QStringLiteral("DETECCION DE OPERACION INUSUAL A PARTIR DE ANALISIS DE USUARIO");
inline const QString kDescripcionPosible =
    QStringLiteral("DETECCION DE POSIBLE OPERACION INUSUAL A PARTIR DE ANALISIS DE USUARIO");

// What the window shows of the customer.
struct Cliente
{
    QString clave, nombreCompleto;
    bool personaMoral = false;
    QDate fecNac;
    QString rfc, ident, direccion, colonia, ciudad;
    // The files of the photo and the signature (empty: the default picture).
    QString foto, firma;
};

// The customer of the active company; nothing when the key is not there.
std::optional<Cliente> BuscaCliente(TdmMain &dm, const QString &clave);

// The picture shown: `archivo` under the images folder, else (none, or a name that would
// lead out of that folder) the default picture of that folder.
QString RutaImagen(const TdmMain &dm, const QString &archivo, bool foto);

// The row as the window fills it, with the two columns the alert writer leaves to its callers.
struct Fila
{
    Relevan::TRCT_Relevan relevan;
    bool reportar = false;
    QDate fecDict;
};

// The new row's defaults (the table of the capture) for a customer at `momento`.
Fila NuevaFila(const TdmMain &dm, const QString &claveCliente, const QDateTime &momento);

// Step 2 of "Agregar": the option's effect on the row, on the day `hoy`.
void AplicaOpcion(Fila &f, Opcion opcion, const QDate &hoy);

// Posts the row, its ruling with it, through the alert writer. Returns the number.
int Graba(TdmMain &dm, const Fila &f);

// The printed notice of a blocked person: "avisolstblq.Rpt" of the letters' component.
struct Aviso
{
    QString componente = QStringLiteral("rptEscritos");
    QString plantilla = QStringLiteral("avisolstblq.Rpt");
    QString titulo = QStringLiteral("Aviso Aparece Lista de Bloqueados");
    int copias = 2;
    QStringList formulas; // "Empresa = '...'", "FechaDetec = Date(yyyy,mm,dd)"
    QString seleccion;    // the customer by company and key, as the old selection read
    QString consulta;     // the customer's row, its values bound
    QVariantList parametros;
};
Aviso ArmaAviso(TdmMain &dm, const QString &claveCliente, const QDate &fechaDetec);

class Impresion
{
public:
    virtual ~Impresion() = default;
    virtual bool imprime(TdmMain &dm, const Aviso &aviso) = 0;
};
// The report engine; a test installs a recorder (nullptr: the engine again).
void instalaImpresion(Impresion *impresion);
bool Imprime(TdmMain &dm, const Aviso &aviso);

} // namespace RegistroInusual
