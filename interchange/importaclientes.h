#pragma once
// ImportaClientes: the customer file of another site, in the own layout of the export, read into
// the computer's temporary lists (tTempCliente, tTempImgs) with a status per row, then
// registered into the customer file: each row matched with a customer of any company by its
// identification, its names or its RFC, or added with a new key. No widgets.
//
// Names are compared in their search forms (core/sombrascliente.h), so a match is an index
// range whatever the letter case. Catalogue keys (sector, country, city) are drawn as numbers
// inside the transaction that inserts the row; a customer is registered in one transaction
// with the city it brings, and its journal line is written after the commit.
//
// The routines that read the database throw db::DbError unless they say otherwise.

#include <QString>
#include <functional>

class TdmMain;

namespace ImportaClientes {

// The progress texts ("Usuario: ...").
using Avance = std::function<void(const QString &texto)>;

// Statuses of a read row.
inline const QString kSinNombre = QStringLiteral("Error: No contiene Nombre");
inline const QString kYaExiste = QStringLiteral("Error: Usuario ya existe");

// The reading of a file: the rows counted as added, or -1 when nothing was read (the warning in
// `aviso`); the rows of customers already present and those with an error.
struct Lectura
{
    int agregados = -1;
    int existentes = 0;
    int errores = 0;
    QString aviso;
};
Lectura LeeArchivoUsuarios(TdmMain &dm, const QString &ruta, const Avance &avance = {});
// The photo list beside it; false when it could not be read or its header is short.
bool LeeArchivoFotos(TdmMain &dm, const QString &ruta, const Avance &avance = {});

// The text after reading: "Se agregó 1 Usuario." or "Se agregaron N Usuarios.".
QString MensajeAgregados(int agregados);

// The registration of the list.
struct Registro
{
    int registrados = 0;
    int actualizados = 0;
    int noAgregados = 0;
};
// Every row of the list in its order, then the images found in `carpetaOrigen` (the exporting
// site's "Imagenes" beside the file). A row that could not be posted stays in the list.
Registro Registra(TdmMain &dm, const QString &carpetaOrigen, const Avance &avance = {});
// The summary of a registration.
QString Resumen(const Registro &r);

// The rows of the list; the list emptied (both lists). Emptying throws db::DbError.
int Renglones(TdmMain &dm);
void Limpia(TdmMain &dm);
// One row of the list removed.
void Borra(TdmMain &dm, qint64 idRenglon);

} // namespace ImportaClientes
