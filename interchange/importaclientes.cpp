/*
 * Brings customers and their pictures from CSV files into the customer table in two stages.
 * Reading fills two temporary tables of the local database, one for customers and one for images,
 * and gives each customer row a status; registering then walks those rows and inserts or updates
 * customers in the main database. Rows that fail to register stay in the temporary list, while the
 * others are deleted from it. Images come last, because they are attached by identification to
 * customers that must already be stored. Sectors and countries that are missing are added to the
 * main database during reading, but cities only during registration.
 */
#include "interchange/importaclientes.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "customers/grabacliente.h"
#include "customers/imagenesclte.h"
#include "platform/rutas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QtDebug>
#include <memory>

namespace ImportaClientes {

namespace {

const QString kCliente = QStringLiteral("tCliente");
const QString kTemp = QStringLiteral("tTempCliente");
const QString kTempImgs = QStringLiteral("tTempImgs");
// The sector key given when the activity is empty or general, and to a new customer whose row
// carries no sector.
const QString kGenerico = QStringLiteral("1000");
const QString kActividadPEP = QStringLiteral("9400003");
// The reading uses column indexes up to 36, so 37 fields are taken from each line. The header
// check in LeeArchivoUsuarios asks for the same number.
constexpr int kColumnas = 37;

// Text that is empty or not a real date gives a null value and not an error: "31/02/2024" is
// stored as null.
QVariant fechaDe(const QString &texto)
{
    const QDate d = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? QVariant(d) : QVariant();
}

// The comparison is exact, with no trimming or change of case: "true", "1" and an empty field all
// count as false.
bool booleanoDe(const QString &texto)
{
    return texto == u"True" || texto == u"VERDADERO";
}

// The name shown in progress messages: a row flagged as moral uses the first field alone, the
// others all three joined.
QString nombreAviso(bool moral, const QString &nombre, const QString &paterno, const QString &materno)
{
    return moral ? nombre : GrabaCliente::NombYApellidos(nombre, paterno, materno);
}

// The companies of the installation: a match is looked for among the customers of all of them,
// one index range per company.
QVariantList empresas(const db::Database &db)
{
    QVariantList r;
    db.forEach(
        QStringLiteral("SELECT NumEmp FROM tEmpresa ORDER BY NumEmp"), {}, [&](const QSqlQuery &q) { r << q.value(0); },
        QStringLiteral("tEmpresa"));
    return r;
}

// The placeholders for an IN list: marcas(3) gives "?, ?, ?" and marcas(0) gives an empty text.
QString marcas(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// A customer of any company: its company and key.
struct Coincidencia
{
    int numEmp = 0;
    QString clave;
    bool hallada = false;
};

// Looks up an existing customer by identification, by names or by RFC. The companies are read once
// at construction, but each search queries the table again, so customers registered earlier in the
// same run are found.
class Buscador
{
public:
    explicit Buscador(const db::Database &db) : m_db(db), m_empresas(empresas(db)) {}

    Coincidencia porIdent(const QString &ident) const
    {
        // Without this test an empty identification would match any customer stored without one.
        // The same holds for the RFC below.
        if (ident.isEmpty())
            return {};
        // Both conditions must hold: the search form and the exact text. Two identifications that
        // differ in spelling but share a form are therefore not taken as the same.
        return busca(QStringLiteral("BusIdent = ? AND Ident = ?"), {SombrasCliente::Forma(ident), ident});
    }
    Coincidencia porNombre(const QString &nombre, const QString &paterno, const QString &materno) const
    {
        // Valores returns its forms in its own order, so they are picked by index to follow the
        // columns of the condition. Names are compared by their search forms alone, unlike the
        // identification and the RFC.
        const QVariantList f = SombrasCliente::Valores(nombre, paterno, materno, {}, {});
        return busca(QStringLiteral("BusApsNomb = ? AND BusNombre = ? AND BusApPaterno = ? AND BusApMaterno = ?"),
                     {f[3], f[0], f[1], f[2]});
    }
    Coincidencia porRFC(const QString &rfc) const
    {
        if (rfc.isEmpty())
            return {};
        return busca(QStringLiteral("BusRFC = ? AND RFC = ?"), {SombrasCliente::Forma(rfc), rfc});
    }

private:
    // Returns at most one customer: the lowest company number and, within it, the lowest key. The
    // values must follow the order of the placeholders, companies first. With two companies and an
    // RFC the query has four marks, filled by the two companies, the search form and the RFC.
    Coincidencia busca(const QString &condicion, const QVariantList &valores) const
    {
        Coincidencia c;
        // With no companies the IN list would have no marks, so the answer is "not found" without
        // a query.
        if (m_empresas.isEmpty())
            return c;
        m_db.forEach(
            QStringLiteral("SELECT NumEmp, ClaveCliente FROM tCliente WHERE NumEmp IN (") + marcas(m_empresas.size()) +
                QStringLiteral(") AND ") + condicion + QStringLiteral(" ORDER BY NumEmp, ClaveCliente LIMIT 1"),
            m_empresas + valores,
            [&](const QSqlQuery &q) {
                c.numEmp = q.value(0).toInt();
                c.clave = q.value(1).toString();
                c.hallada = true;
            },
            kCliente);
        return c;
    }

    db::Database m_db;
    QVariantList m_empresas;
};

// A catalogue's next key drawn inside the transaction that inserts the row; the catalogue's
// keys are read as numbers (a key "9999" is below "10000").
db::NumberDraw sorteo(const db::Database &db, const QString &tabla, const QString &columna, qint64 siVacio)
{
    db::NumberDraw d;
    d.sources << db::NumberSource{esquema::tabla(db::names::Main, tabla), columna, {}};
    // Applies only to an empty catalogue, and only when a first key was asked for. With siVacio
    // 1000, atLeast becomes 999, one below that key; with 0 the draw is left as it is.
    if (siVacio > 0 && db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla, {}, tabla).toLongLong() == 0)
        d.atLeast = siVacio - 1;
    return d;
}

QString insertaConClave(const db::Database &db, const QString &tabla, const QString &columna, qint64 siVacio,
                        const std::function<void(const QString &clave)> &inserta)
{
    // Assigned inside the callback, so the key returned is the one that went with the last insert
    // attempted.
    QString clave;
    db::insertWithNextNumber(db, sorteo(db, tabla, columna, siVacio), [&](qint64 n) {
        clave = QString::number(n);
        inserta(clave);
    });
    return clave;
}

// A catalogue row added in a transaction of its own, its key drawn inside it: `sql` takes the key
// first, then `valores`.
QString agregaCatalogo(const db::Database &db, const QString &tabla, const QString &columna, const QString &sql,
                       const QVariantList &valores)
{
    // This commit is independent of the caller's work: a sector or country added while reading
    // stays in the main database even if the customer is never registered.
    db::Transaction t(db);
    const QString clave = insertaConClave(db, tabla, columna, 0,
                                          [&](const QString &k) { db.exec(sql, QVariantList{k} + valores, tabla); });
    t.commit();
    return clave;
}

// The sector of an activity, found or added, as the reading resolves it.
QString resuelveSector(TdmMain &dm, const QString &actividad, QString clave, QString &estado)
{
    // Decides the sector from the name and uses the activity key only to complete it. estado is
    // written only when the key is unknown, and the caller relies on that to count errors.
    const QString nombre = actividad.trimmed();
    const QString forma = SombrasCliente::Forma(nombre);
    if (nombre.isEmpty() || forma == u"NO APLICA" || forma == u"GENERAL")
        return kGenerico;
    const db::Database main = dm.dbMain();
    // The activity keys are checked in the local database, while sectors live in the main one. An
    // unknown key is dropped and noted, but the sector is still looked up or added by its name.
    if (!clave.isEmpty() && dm.dbLocal()
                                    .scalar(QStringLiteral("SELECT COUNT(*) FROM tActividades WHERE Clave = ?"),
                                            {clave}, QStringLiteral("tActividades"))
                                    .toLongLong() == 0) {
        clave.clear();
        estado = QStringLiteral("Error: Clave Actividad No Existe");
    }
    // Evaluated after the key was checked, so a key that was just dropped cannot mark the sector
    // as high risk.
    const bool alto = clave == kActividadPEP;
    QString encontrada, actividadSuya;
    bool hay = false;
    main.forEach(
        QStringLiteral("SELECT ClaveSector, ClaveActividad FROM tSector WHERE Sector = ? ORDER BY ClaveSector "
                       "LIMIT 1"),
        {nombre},
        [&](const QSqlQuery &q) {
            hay = true;
            encontrada = q.value(0).toString();
            actividadSuya = q.value(1).toString();
        },
        QStringLiteral("tSector"));
    if (hay) {
        // A valid key that differs from the stored one replaces it together with the risk flag. If
        // the sector had 9400003 and the file brings another valid key, AltoRiesgo becomes false.
        // A line without a key changes nothing.
        if (!clave.isEmpty() && clave != actividadSuya)
            main.exec(QStringLiteral("UPDATE tSector SET ClaveActividad = ?, AltoRiesgo = ? WHERE ClaveSector = ?"),
                      {clave, db::toStorageUntyped(alto), encontrada}, QStringLiteral("tSector"));
        return encontrada;
    }
    return agregaCatalogo(main, QStringLiteral("tSector"), QStringLiteral("ClaveSector"),
                          QStringLiteral("INSERT INTO tSector (ClaveSector, Sector, PermiteVtasGde, ClaveActividad, "
                                         "AltoRiesgo) VALUES (?, ?, ?, ?, ?)"),
                          {nombre, db::toStorageUntyped(false), clave.isEmpty() ? QVariant() : QVariant(clave),
                           db::toStorageUntyped(alto)});
}

// The countries by their search form, read once per file; a missing one is added.
class Paises
{
public:
    // Countries whose names share a search form collapse into one entry, and the last one read
    // stays.
    explicit Paises(const db::Database &db) : m_db(db)
    {
        db.forEach(
            QStringLiteral("SELECT ClavePais, Pais FROM tPaises"), {},
            [&](const QSqlQuery &q) {
                m_claves.insert(SombrasCliente::Forma(q.value(1).toString()), q.value(0).toString());
            },
            QStringLiteral("tPaises"));
    }
    QString clave(const QString &pais)
    {
        const QString nombre = pais.trimmed();
        // An empty country takes key 100, the same default Registra uses when the list row has no
        // country.
        if (nombre.isEmpty())
            return QStringLiteral("100");
        const QString forma = SombrasCliente::Forma(nombre);
        if (auto it = m_claves.constFind(forma); it != m_claves.constEnd())
            return *it;
        const QString k = agregaCatalogo(m_db, QStringLiteral("tPaises"), QStringLiteral("ClavePais"),
                                         QStringLiteral("INSERT INTO tPaises (ClavePais, Pais, CodigoTelInt, ClaveISO, "
                                                        "ClavePaisUIF, Sistema, AltoRiesgo) VALUES (?, ?, '', '', '', "
                                                        "?, ?)"),
                                         {nombre, db::toStorageUntyped(false), db::toStorageUntyped(false)});
        // Remembers the new key, so a later line with the same country reuses it instead of adding
        // a second row.
        m_claves.insert(forma, k);
        return k;
    }

private:
    db::Database m_db;
    QHash<QString, QString> m_claves;
};

// The fields of a data line; a missing column is empty.
QStringList campos(const TCsv &csv, int cuantos)
{
    QStringList r;
    for (int i = 0; i < cuantos; ++i) {
        // A new buffer for each column, so a field that is not filled cannot carry over the bytes
        // of the previous one.
        QByteArray b;
        csv.DameCampo(i, b);
        r << codec1252::decodifica(b);
    }
    return r;
}

// False means that the file could not be opened. An empty file returns true with no lines, which
// is why the callers also test for an empty list.
bool leeLineas(const QString &ruta, QList<QByteArray> &lineas)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    LectorLineasCsv lector(f);
    QByteArray l;
    while (lector.Siguiente(l))
        lineas << l;
    return true;
}

QString texto(const QSqlQuery &q, const char *campo)
{
    return q.value(QLatin1String(campo)).toString();
}

} // namespace

// Replaces the list with the contents of the file. Every data line becomes a list row, including
// those without a name and those already registered; the status in Observaciones tells them apart.
// The counters returned describe this reading, and no customer is written to the main database
// here.
Lectura LeeArchivoUsuarios(TdmMain &dm, const QString &ruta, const Avance &avance)
{
    Lectura r;
    QList<QByteArray> lineas;
    // The empty test must come before first(), which needs at least one line. The header decides
    // for the whole file: 37 fields or more are required, and later lines may be shorter.
    if (!leeLineas(ruta, lineas) || lineas.isEmpty() || TCsv(lineas.first()).DameNumCampos() <= 36) {
        r.aviso = QStringLiteral("El archivo no contiene los campos requeridos.\r\rRecuerde que la información de "
                                 "algunos es opcional\rpero el Encabezado debe estar completo.");
        return r;
    }
    const db::Database local = dm.dbLocal();
    // If the old list cannot be emptied, the reading stops, since new rows would otherwise be
    // mixed with earlier ones. An empty list skips the delete.
    try {
        if (Renglones(dm) > 0)
            local.exec(QStringLiteral("DELETE FROM tTempCliente"), {}, kTemp);
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), {});
        r.aviso = QStringLiteral("Otra Persona no permite utilizar esta\ropción por el momento.\r\rDeberá intentarlo "
                                 "mas tarde.");
        return r;
    }
    // Failing to empty the images is only logged, and the customers are read all the same.
    try {
        local.exec(QStringLiteral("DELETE FROM tTempImgs"), {}, kTempImgs);
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), {});
    }
    if (avance)
        avance(QStringLiteral("Leyendo información..."));
    const db::Database main = dm.dbMain();
    const Buscador buscador(main);
    Paises paises(main);
    // Set once the reading really starts, so the early returns above hand back the default value
    // of Lectura along with the notice.
    r.agregados = 0;
    TCsv csv;
    db::Transaction lista(local);
    db::Dataset t(local, esquema::tabla(db::names::Local, kTemp));
    // The dataset serves only to append, so it opens on a filter for row -1 instead of loading the
    // list.
    t.setFilter(db::Filter::eq(QStringLiteral("IdRenglon"), -1));
    t.open();
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        csv.PonLinea(lineas[i]);
        const QStringList c = campos(csv, kColumnas);
        const bool moral = booleanoDe(c[28]);
        QString estado, sector, pais;
        // The name is the one field a line cannot lack. The row is still stored, and its status
        // makes Registra pass over it.
        if (c[2].isEmpty()) {
            estado = kSinNombre;
            ++r.errores;
        } else {
            if (avance)
                avance(QStringLiteral("Usuario: ") + nombreAviso(moral, c[2], c[3], c[4]) + QStringLiteral("..."));
            // Only the names are compared at this stage. Registra also tries the identification
            // and the RFC, so a row counted here as added may end as an update.
            if (buscador.porNombre(c[2], c[3], c[4]).hallada) {
                estado = kYaExiste;
                ++r.existentes;
            } else {
                // Sector and country are resolved only for customers not found, so lines of
                // existing ones add nothing to the catalogues. Their empty sector later leaves the
                // stored one untouched.
                sector = resuelveSector(dm, c[6], c[7].trimmed(), estado);
                if (!estado.isEmpty())
                    ++r.errores;
                pais = paises.clave(c[16]);
                // A bad activity key does not reject the customer. The status becomes "Error:
                // Clave Actividad No Existe, Usuario Agregado" and the line counts both as an
                // error and as added.
                estado += (estado.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("Usuario Agregado");
                ++r.agregados;
            }
        }
        t.append();
        t.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        // Columns copied as text, each paired with its index in the file. Those that need
        // conversion or a catalogue key are set one by one afterwards.
        const std::pair<const char *, int> columnas[] = {{"ClaveCliente", 1},
                                                         {"Nombre", 2},
                                                         {"ApellidoPaterno", 3},
                                                         {"ApellidoMaterno", 4},
                                                         {"Domicilio", 8},
                                                         {"Colonia", 11},
                                                         {"CP", 12},
                                                         {"Ciudad", 14},
                                                         {"Tel", 17},
                                                         {"Fax", 18},
                                                         {"RFC", 20},
                                                         {"Ident", 21},
                                                         {"EMail", 26},
                                                         {"CURP", 29},
                                                         {"FIEL", 30},
                                                         {"NombAdmon", 34},
                                                         {"ApPatAdmon", 35},
                                                         {"ApMatAdmon", 36}};
        // The i bound here is the index of the file's column and hides the line counter of the
        // outer loop.
        for (const auto &[columna, i] : columnas)
            t.setValue(QLatin1String(columna), c[i]);
        t.setValue(QStringLiteral("ClaveSector"), sector.isEmpty() ? QVariant() : QVariant(sector));
        t.setValue(QStringLiteral("ClavePais"), pais.isEmpty() ? QVariant() : QVariant(pais));
        t.setValue(QStringLiteral("FecNac"), fechaDe(c[19]));
        t.setValue(QStringLiteral("FechaAlta"), fechaDe(c[33]));
        t.setValue(QStringLiteral("Extranjero"), booleanoDe(c[27]));
        t.setValue(QStringLiteral("PersonaMoral"), moral);
        t.setValue(QStringLiteral("Observaciones"), estado);
        t.post();
    }
    // The whole list is kept by one commit after the last line.
    lista.commit();
    return r;
}

// Adds the lines of the images file to the temporary images table. It does not empty that table,
// which LeeArchivoUsuarios does, so the customers file has to be read first. False means a file
// that cannot be opened, is empty or has fewer than five header fields.
bool LeeArchivoFotos(TdmMain &dm, const QString &ruta, const Avance &avance)
{
    QList<QByteArray> lineas;
    if (!leeLineas(ruta, lineas) || lineas.isEmpty() || TCsv(lineas.first()).DameNumCampos() < 5)
        return false;
    if (avance)
        avance(QStringLiteral("Leyendo Fotos e Imagenes..."));
    const db::Database local = dm.dbLocal();
    TCsv csv;
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        csv.PonLinea(lineas[i]);
        const QStringList c = campos(csv, 5);
        bool entero = false;
        const int posicion = c[2].trimmed().toInt(&entero);
        // A line needs an image name and a position above zero; "", "abc" and "0" are all skipped
        // without notice.
        if (c[3].isEmpty() || !entero || posicion <= 0)
            continue;
        if (avance)
            avance(QStringLiteral("Fotos de la Ident.: ") + c[4] + QStringLiteral("..."));
        try {
            // One transaction per image, so a line that fails is logged and the others are kept.
            // Deleting before inserting lets a repeated line win: if customer 12 has position 1
            // twice, the second image remains.
            db::Transaction t(local);
            local.exec(QStringLiteral("DELETE FROM tTempImgs WHERE NumEmp = ? AND ClaveCliente = ? AND Posicion = ?"),
                       {dm.EmpresaActiva, c[1], posicion}, kTempImgs);
            local.exec(QStringLiteral("INSERT INTO tTempImgs (NumEmp, ClaveCliente, Posicion, Imagen, Ident) VALUES "
                                      "(?, ?, ?, ?, ?)"),
                       {dm.EmpresaActiva, c[1], posicion, c[3], c[4]}, kTempImgs);
            t.commit();
        } catch (const db::DbError &e) {
            qWarning().noquote() << "a picture of the list could not be kept:" << e.message();
        }
    }
    return true;
}

QString MensajeAgregados(int agregados)
{
    if (agregados == 1)
        return QStringLiteral("Se agregó 1 Usuario.");
    return QStringLiteral("Se agregaron ") + QString::number(agregados) + QStringLiteral(" Usuarios.");
}

// Turns the list into customers, one transaction per row, so a failing row does not undo the
// others. Registered rows are removed afterwards, and the images are handled last. With an empty
// carpetaOrigen the images stay in their temporary table.
Registro Registra(TdmMain &dm, const QString &carpetaOrigen, const Avance &avance)
{
    Registro r;
    const db::Database main = dm.dbMain();
    const db::Database local = dm.dbLocal();
    const Buscador buscador(main);
    const db::TableDef defCliente = esquema::tabla(db::names::Main, kCliente);
    // The cities by their search form, read once; a city added joins them after its commit.
    QHash<QString, QString> ciudades;
    main.forEach(
        QStringLiteral("SELECT ClaveCiudad, Ciudad FROM tCiudad"), {},
        [&](const QSqlQuery &q) {
            ciudades.insert(SombrasCliente::Forma(q.value(1).toString()), q.value(0).toString());
        },
        QStringLiteral("tCiudad"));

    db::Dataset lista(local, esquema::tabla(db::names::Local, kTemp));
    lista.open();
    // The numbers are collected and deleted after the loop, so the list does not change while it
    // is being walked.
    QList<qint64> registrados;
    for (lista.first(); !lista.eof(); lista.next()) {
        if (lista.text(QStringLiteral("Observaciones")) == kSinNombre)
            continue; // a row without a name stays listed, as read
        const QString nombre = lista.text(QStringLiteral("Nombre"));
        const QString paterno = lista.text(QStringLiteral("ApellidoPaterno"));
        const QString materno = lista.text(QStringLiteral("ApellidoMaterno"));
        const QString ident = lista.text(QStringLiteral("Ident"));
        const QString rfc = lista.text(QStringLiteral("RFC"));
        if (avance)
            avance(QStringLiteral("Usuario: ") + GrabaCliente::NombYApellidos(nombre, paterno, materno) +
                   QStringLiteral("..."));
        // These variables live outside the try block because the journal entry and the city map
        // need them after the commit.
        std::unique_ptr<db::Dataset> cliente;
        bool actualizacion = false;
        QString ciudadNueva, formaCiudad;
        try {
            db::Transaction t(main);
            // a. the city, added with the customer or not at all
            const QString ciudad = lista.text(QStringLiteral("Ciudad")).trimmed();
            QString claveCiudad;
            if (!ciudad.isEmpty()) {
                formaCiudad = SombrasCliente::Forma(ciudad);
                claveCiudad = ciudades.value(formaCiudad);
                // An unknown form gives an empty key, which means that the city must be created.
                // In an empty table the keys are asked to start at 1000.
                if (claveCiudad.isEmpty()) {
                    claveCiudad = insertaConClave(main, QStringLiteral("tCiudad"), QStringLiteral("ClaveCiudad"), 1000,
                                                  [&](const QString &k) {
                                                      main.exec(QStringLiteral("INSERT INTO tCiudad (ClaveCiudad, "
                                                                               "Ciudad, ClaveEstado) VALUES (?, ?, "
                                                                               "'098')"),
                                                                {k, ciudad}, QStringLiteral("tCiudad"));
                                                  });
                    ciudadNueva = claveCiudad;
                }
            }
            // b. the customer of any company with the identification, the names or the RFC
            Coincidencia c = buscador.porIdent(ident);
            if (!c.hallada)
                c = buscador.porNombre(nombre, paterno, materno);
            if (!c.hallada)
                c = buscador.porRFC(rfc);
            actualizacion = c.hallada;
            // c. the columns the file carries
            const auto llena = [&](db::Dataset &ds) {
                // These columns are copied as they stand, empty values included, both for a new
                // customer and for an update.
                for (const char *col : {"Nombre", "ApellidoPaterno", "ApellidoMaterno", "Ident", "NombAdmon",
                                        "ApPatAdmon", "ApMatAdmon", "FIEL"})
                    ds.setValue(QLatin1String(col), lista.value(QLatin1String(col)));
                for (const char *col : {"Extranjero", "PersonaMoral"})
                    ds.setValue(QLatin1String(col), lista.boolean(QLatin1String(col)));
                const QString sector = lista.text(QStringLiteral("ClaveSector"));
                // An update without a sector keeps the stored one, while a new customer gets the
                // generic key.
                if (!sector.isEmpty() || !actualizacion)
                    ds.setValue(QStringLiteral("ClaveSector"), sector.isEmpty() ? kGenerico : sector);
                // Here an empty value is skipped, so an update keeps the address, phone or RFC it
                // already had.
                for (const char *col : {"Domicilio", "Colonia", "Tel", "Fax", "RFC", "CP", "EMail", "CURP"})
                    if (!lista.text(QLatin1String(col)).isEmpty())
                        ds.setValue(QLatin1String(col), lista.value(QLatin1String(col)));
                if (!claveCiudad.isEmpty())
                    ds.setValue(QStringLiteral("ClaveCiudad"), claveCiudad);
                if (lista.date(QStringLiteral("FecNac")).isValid())
                    ds.setValue(QStringLiteral("FecNac"), lista.date(QStringLiteral("FecNac")));
                ds.setValue(QStringLiteral("FecUltAct"), QDate::currentDate());
                // The file's date wins when it is valid. Otherwise a new customer gets today's
                // date and an existing one keeps its own.
                const QDate alta = lista.date(QStringLiteral("FechaAlta"));
                if (alta.isValid())
                    ds.setValue(QStringLiteral("FechaAlta"), alta);
                else if (!actualizacion)
                    ds.setValue(QStringLiteral("FechaAlta"), QDate::currentDate());
                // Comes last, so that it works on the final values of the columns set above.
                SombrasCliente::Llena(ds);
            };
            if (actualizacion) {
                cliente = std::make_unique<db::Dataset>(main, defCliente);
                // The company is that of the match, not the active one: a customer found in
                // another company is updated there.
                cliente->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), c.numEmp) &&
                                   db::Filter::eq(QStringLiteral("ClaveCliente"), c.clave));
                cliente->open();
                cliente->edit();
                llena(*cliente);
                cliente->post();
            } else {
                // d. a new key drawn as the customer file draws it: 10000001 on, never the general public
                const QString pais = lista.text(QStringLiteral("ClavePais")).isEmpty()
                                         ? QStringLiteral("100")
                                         : lista.text(QStringLiteral("ClavePais"));
                db::insertWithNextNumber(main, GrabaCliente::SorteoClave(dm.EmpresaActiva), [&](qint64 n) {
                    // The dataset is created inside the callback because its filter depends on the
                    // number drawn. The defaults are set before llena, so the file's columns are
                    // applied over them.
                    cliente = std::make_unique<db::Dataset>(main, defCliente);
                    cliente->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                                       db::Filter::eq(QStringLiteral("ClaveCliente"), QString::number(n)));
                    cliente->open();
                    cliente->append();
                    cliente->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
                    cliente->setValue(QStringLiteral("ClaveCliente"), QString::number(n));
                    cliente->setValue(QStringLiteral("ClavePais"), pais);
                    cliente->setValue(QStringLiteral("ClaveNacion"), pais);
                    cliente->setValue(QStringLiteral("ClaveRiesgo"), QStringLiteral("100"));
                    cliente->setValue(QStringLiteral("MesUltCierre"), QVariant(0));
                    cliente->setValue(QStringLiteral("YearUltCierre"), QVariant(0));
                    cliente->setValue(QStringLiteral("IncEnEdoCta"), false);
                    llena(*cliente);
                    cliente->post();
                });
            }
            t.commit();
        } catch (const db::DbError &e) {
            dm.GrabaError(e.message(), {});
            qWarning().noquote() << "the customer" << nombre << "could not be registered:" << e.message();
            // The row stays in the list, since its number is not collected, and continue skips the
            // city map, the counters and the journal entry.
            ++r.noAgregados;
            continue;
        }
        // Reached only after a commit. Storing the key earlier would let later rows use a city
        // whose insert had been undone.
        if (!ciudadNueva.isEmpty())
            ciudades.insert(formaCiudad, ciudadNueva);
        // Counts new and updated customers together; actualizados is the part of them that already
        // existed.
        ++r.registrados;
        if (actualizacion)
            ++r.actualizados;
        dm.GrabaBitacora(*cliente, 0, dm.ClaveEmpActual);
        registrados << lista.integer(QStringLiteral("IdRenglon"));
    }
    lista.close();
    {
        db::Transaction t(local);
        for (qint64 id : std::as_const(registrados))
            Borra(dm, id);
        t.commit();
    }

    // 4. the images, by the identification of the customer they belong to
    if (carpetaOrigen.isEmpty())
        return r; // no file was chosen in this session: no folder to take them from
    struct Imagen
    {
        QString clave, imagen, ident;
        int posicion = 0;
    };
    // All rows are read into memory first, because the loop below deletes from the same table.
    QList<Imagen> filas;
    local.forEach(
        QStringLiteral("SELECT ClaveCliente, Posicion, Imagen, Ident FROM tTempImgs WHERE NumEmp = ? ORDER "
                       "BY ClaveCliente, Posicion"),
        {dm.EmpresaActiva},
        [&](const QSqlQuery &q) {
            filas << Imagen{texto(q, "ClaveCliente"), texto(q, "Imagen"), texto(q, "Ident"), q.value(1).toInt()};
        },
        kTempImgs);
    for (const Imagen &f : std::as_const(filas)) {
        if (avance)
            avance(QStringLiteral("Fotos de la Ident.: ") + f.ident + QStringLiteral("..."));
        // The key in the images file is the one from the other site. The customer's key here is
        // found through the identification, among those of the active company only, and stays
        // empty if there is none.
        QString clave;
        if (!f.ident.isEmpty())
            main.forEach(
                QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE NumEmp = ? AND BusIdent = ? AND Ident "
                               "= ? ORDER BY ClaveCliente LIMIT 1"),
                {dm.EmpresaActiva, SombrasCliente::Forma(f.ident), f.ident},
                [&](const QSqlQuery &q) { clave = q.value(0).toString(); }, kCliente);
        // The stored name is data from another site: only a file inside its images folder is taken.
        const QString origen = clave.isEmpty() ? QString() : ImagenesClte::Archivo(carpetaOrigen, f.imagen);
        QFile fuente(origen);
        // Opened only to learn whether the source can be read, and closed before the copy. An
        // unknown customer leaves the path empty and skips the image.
        if (!origen.isEmpty() && fuente.open(QIODevice::ReadOnly)) {
            fuente.close();
            // The new name is built from this installation's key and the position, so the name
            // used at the other site is not carried over.
            const QString nuevo = ImagenesClte::NombreCaptura(clave, f.posicion);
            try {
                // The previous image of that position is replaced in one transaction, so the
                // customer is not left without a row if the insert fails.
                db::Transaction t(main);
                main.exec(
                    QStringLiteral("DELETE FROM tImagenes WHERE NumEmp = ? AND ClaveCliente = ? AND Posicion = ?"),
                    {dm.EmpresaActiva, clave, f.posicion}, QStringLiteral("tImagenes"));
                main.exec(QStringLiteral("INSERT INTO tImagenes (NumEmp, ClaveCliente, Posicion, Imagen) VALUES (?, ?, "
                                         "?, ?)"),
                          {dm.EmpresaActiva, clave, f.posicion, nuevo}, QStringLiteral("tImagenes"));
                t.commit();
            } catch (const db::DbError &e) {
                dm.GrabaError(e.message(), {});
            }
            const QString destino = QDir::cleanPath(dm.RutaImagenes + rutas::aLocal(nuevo));
            // QFile::copy neither creates folders nor overwrites an existing file, so the folder
            // is made and the old file removed first.
            QDir().mkpath(QFileInfo(destino).absolutePath());
            QFile::remove(destino);
            if (!QFile::copy(origen, destino))
                qWarning().noquote() << "the image" << origen << "could not be copied to" << destino;
        }
        // The temporary row goes whether or not an image was taken. It is found by f.clave, the
        // key it was stored with, and not by the customer's key.
        local.exec(QStringLiteral("DELETE FROM tTempImgs WHERE NumEmp = ? AND ClaveCliente = ? AND Posicion = ?"),
                   {dm.EmpresaActiva, f.clave, f.posicion}, kTempImgs);
    }
    return r;
}

// Builds the text from the parts whose count is above zero. With 5 registered, 2 updated and 1
// failed it has three sentences, each after the first starting on a new line; with all counts at
// zero the fallback text is returned.
QString Resumen(const Registro &r)
{
    QString t;
    if (r.registrados > 0)
        t = QStringLiteral("Se registraron ") + QString::number(r.registrados) + QStringLiteral(" Usuarios en Total.");
    if (r.actualizados > 0)
        t += QStringLiteral("\rDe los cuales ") + QString::number(r.actualizados) +
             QStringLiteral(" fueron actualizaciones.");
    if (r.noAgregados == 1)
        t += QStringLiteral("\rEl Usuario que aun está\ren la lista no se pudo agregar.");
    else if (r.noAgregados > 1)
        t += QStringLiteral("\rLos ") + QString::number(r.noAgregados) +
             QStringLiteral(" Usuarios que aun están\ren la lista no se pudieron agregar.");
    return t.isEmpty() ? QStringLiteral("No se registró ningún Usuario.") : t;
}

int Renglones(TdmMain &dm)
{
    return int(dm.dbLocal().scalar(QStringLiteral("SELECT COUNT(*) FROM tTempCliente"), {}, kTemp).toLongLong());
}

// Empties both temporary tables completely, for all companies. Borra, in contrast, removes a
// single customer row and leaves the images alone.
void Limpia(TdmMain &dm)
{
    const db::Database local = dm.dbLocal();
    local.exec(QStringLiteral("DELETE FROM tTempCliente"), {}, kTemp);
    local.exec(QStringLiteral("DELETE FROM tTempImgs"), {}, kTempImgs);
}

void Borra(TdmMain &dm, qint64 idRenglon)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempCliente WHERE IdRenglon = ?"), {idRenglon}, kTemp);
}

} // namespace ImportaClientes
