// The last upgrade groups: the invoice hand-over tables and the customer-file tables.

#include "core/schema/actualiza_p.h"

namespace esquema::detail {

namespace {

// The base passed to the table and column checks, the conversions and the single combined step
// below.
constexpr Base M = Base::Main;
// The key of a customer row that the copies and the administrator conversion leave out, so it gets
// no phone, address, identification, activity or administrator record from them.
const QString General = QStringLiteral("10000000");

} // namespace

// Creates the two invoice tables where they are missing, then brings one column of the first to
// its present type. The retyping comes last because it works on a table that the first step may
// only just have created. The result is true as soon as one of the three steps reports true.
bool Upgrader::ActualizaEstructuraFact()
{
    // Collects the results of the steps with |=, which does not short-circuit: a later step still
    // runs when an earlier one has already returned true. Writing c = c || step() instead would
    // skip the rest after the first change.
    bool c = false;
    // The key is the company number alone, so the table holds at most one invoice header per
    // company. A second header for company 1 can only replace or update the first, not stand
    // beside it.
    c |= CreaTablaSiFalta(
        QStringLiteral("16.1"),
        tablaDef(
            QStringLiteral("tStrucFact"),
            QStringLiteral(
                "NumEmp INT NOT NULL, bShwProc BIT, bSvrReal BIT, bFactGlobal BIT, sRutaCer VARCHAR(254) NOT NULL, "
                "sRutaKey VARCHAR(254) NOT NULL, sClavePriv VARCHAR(30) NOT NULL, sRutaXMLDestino VARCHAR(254) NOT "
                "NULL, sNombreArchXLM VARCHAR(254) NOT NULL, sRutaLogo VARCHAR(254), sRFC VARCHAR(13), sUsuario "
                "VARCHAR(30), sClave VARCHAR(30), tpTipoPac INT, sSerie VARCHAR(50), lFolio INT, dtFecha DATETIME "
                "NOT NULL, fpFormaPago INT NOT NULL, sMoneda VARCHAR(3) NOT NULL, dTipoCambio FLOAT NOT NULL, "
                "tcTipoComprobante INT NOT NULL, mpMetodoPago INT NOT NULL, leLugarExpedicion VARCHAR(5) NOT NULL, "
                "sEmRFC VARCHAR(13) NOT NULL, sEmNombre VARCHAR(150), sEmDirCalle VARCHAR(80), sEmDirNoExt "
                "VARCHAR(30), sEmDirNoInt VARCHAR(30), sEmDirColonia VARCHAR(50), sEmDirLocalidad VARCHAR(50), "
                "sEmDirReferencia VARCHAR(254), sEmDirMunicipio VARCHAR(50), sEmDirEstado VARCHAR(40), sEmDirPais "
                "VARCHAR(40), sEmDirCP VARCHAR(5), sRegistroCC VARCHAR(5), dtFechaRegCC DATETIME NOT NULL, "
                "bMuestraDomFiscal BIT, bEsSucursal BIT, sExpDirCalle VARCHAR(80), sExpDirNoExt VARCHAR(30), "
                "sExpDirNoInt VARCHAR(30), sExpDirColonia VARCHAR(50), sExpDirLocalidad VARCHAR(50), "
                "sExpDirReferencia VARCHAR(254), sExpDirMunicipio VARCHAR(50), sExpDirEstado VARCHAR(40), sExpDirPais "
                "VARCHAR(40), sExpDirCP VARCHAR(5), bMuestraLugarExp BIT, bExpEnDomEm BIT, sRegimen VARCHAR(3) NOT "
                "NULL, sReRFC VARCHAR(13) NOT NULL, sReNombre VARCHAR(254), sReDirCalle VARCHAR(100), sReDirNoExt "
                "VARCHAR(30), sReDirNoInt VARCHAR(30), sReDirColonia VARCHAR(60), sReDirLocalidad VARCHAR(50), "
                "sReDirReferencia VARCHAR(254), sReDirMunicipio VARCHAR(50), sReDirEstado VARCHAR(40), sReDirPais "
                "VARCHAR(40), sReDirCP VARCHAR(12), usUsoCFDI INT NOT NULL, bMuestraDom BIT, dtoTipoOperacion INT "
                "NOT NULL, bTimbrar BIT, sObservaciones VARCHAR(254), sCFDI_UUID VARCHAR(40), bCFDI_Exito BIT, "
                "sCFDI_Error VARCHAR(254), sCFDI_Msj MEMO, sTavrin_Tipo VARCHAR(1), dtTavrin_Fecha DATETIME, "
                "dtTavrin_Time DATETIME, sTavrin_CveClte VARCHAR(8), dTavrin_Subtotal FLOAT, sTavrin_UserName "
                "VARCHAR(15), bTavrin_Procesado BIT, dtTavrin_FechaProceso DATETIME"),
            {QStringLiteral("NumEmp")}));
    // Keyed by the ticket alone: a ticket has at most one row here, and a second insert with the
    // same sTicket is refused by the key.
    c |= CreaTablaSiFalta(
        QStringLiteral("16.2"),
        tablaDef(QStringLiteral("tConFact"),
                 QStringLiteral("sTicket VARCHAR(20) NOT NULL, cveClaveProdServ INT NOT NULL, sNoIdentificacion "
                                "VARCHAR(20) NOT NULL, dCantidad FLOAT NOT NULL, cuClaveUnidad INT NOT NULL, sUnidad "
                                "VARCHAR(100) NOT NULL, sDescripcion VARCHAR(100) NOT NULL, dValorUnitario FLOAT NOT "
                                "NULL, nTipoImpuesto INT NOT NULL, impImpuesto INT NOT NULL, tfTipoFactor INT NOT "
                                "NULL, dTasaOCuota FLOAT NOT NULL"),
                 {QStringLiteral("sTicket")}));
    // A table created by step 16.1 already has this column as VARCHAR(5) NOT NULL, so this step
    // matters for a tStrucFact that was there before. The two definitions must stay the same, or
    // new and upgraded databases would differ.
    c |= CambiaTipoColumna(QStringLiteral("16.3"), QStringLiteral("tStrucFact"), QStringLiteral("leLugarExpedicion"),
                           db::FieldType::Text, QStringLiteral("VARCHAR(5) NOT NULL"));
    return c;
}

// Works over two runs by means of marks kept in Update. The lower half creates a table or column
// and sets its mark to 1; the upper half, on a later run, finds the 1, fills the new structure
// from tCliente or from fixed values and puts the mark back to 0. Moving the fills below the
// creations would make them run in the same pass.
bool Upgrader::ActualizaEstructuraExped()
{
    // ---- copies and seeds first: on an old database they run at the start after the one
    // that created their tables ----
    struct Copia
    {
        // Must be spelled exactly like the mark given to crea for the same table further down;
        // with a different text the table would be created but its copy would not start.
        const char *marca;
        const char *tabla;
        const char *condicion; // the customer's column that must hold a value
        // Values from here go into the insert unchanged, nulls included. That holds for the four
        // entries because their one column is also the condition column, which the query has
        // already filtered for null and empty.
        QStringList columnas;  // copied from the customer under the same name
        QStringList vacias;    // copied as an empty text where the customer has none
    };
    // Each target has its own mark, so a database that lacked only tTelefonos gets only the phones
    // copied. Descripcion is not in the lists and therefore gets no value from the copy.
    const QList<Copia> copias{
        {"Tel", "tTelefonos", "Tel", {QStringLiteral("Tel")}, {}},
        {"Dir",
         "tDomicilios",
         "Domicilio",
         {QStringLiteral("Domicilio")},
         {QStringLiteral("NumExt"), QStringLiteral("NumInt"), QStringLiteral("CP"), QStringLiteral("Colonia"),
          QStringLiteral("ClaveCiudad"), QStringLiteral("Municipio")}},
        // the identification text is required in the new table: one the customer lacks is empty
        {"Ident", "tIdentificaciones", "ClaveId", {QStringLiteral("ClaveId")}, {QStringLiteral("Ident")}},
        {"Act", "tActividades", "ClaveSector", {QStringLiteral("ClaveSector")}, {}},
    };
    for (const Copia &cp : copias) {
        const QString marca = QString::fromLatin1(cp.marca);
        // The mark is the only guard against a second copy. The target tables number their rows
        // themselves, so their keys would accept the same phone or address again under a new
        // number.
        if (!MarcaUpdateEs(Update, marca, 1))
            continue;
        const QString destino = QString::fromLatin1(cp.tabla);
        const QString condicion = QString::fromLatin1(cp.condicion);
        // The mark is part of the step name, which keeps the four copies apart, for instance "17
        // copia Tel" and "17 copia Dir".
        conversion(M, QStringLiteral("17 copia ") + marca, [&](const db::Database &db) {
            // The order matters: columnas first, vacias after. The loop below tells the two kinds
            // apart by position alone.
            const QStringList todas = cp.columnas + cp.vacias;
            // Table and column names cannot be bound as parameters, so they are put into the text,
            // while the two compared values are bound. Company and customer key come first in the
            // result, which fixes the offset of 2 used when the values are read back.
            const auto clientes = filas(db,
                                        QStringLiteral("SELECT NumEmp, ClaveCliente, %1 FROM tCliente WHERE "
                                                       "ClaveCliente <> ? AND %2 IS NOT NULL AND %2 <> ? ORDER BY "
                                                       "ClaveCliente")
                                            .arg(todas.join(QStringLiteral(", ")), condicion),
                                        {General, Vacio});
            // One placeholder per copied column plus four for NumEmp, ClaveCliente, Principal and
            // Eliminado. Phones have 1 + 4 = 5, addresses 7 + 4 = 11. Another fixed column in the
            // insert needs this number raised and a value added below.
            QStringList marcas(todas.size() + 4, QStringLiteral("?"));
            const QString insert =
                QStringLiteral("INSERT INTO %1 (NumEmp, ClaveCliente, %2, Principal, Eliminado) "
                               "VALUES (%3)")
                    .arg(destino, todas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
            // Yields one row per customer, entered as the principal one and not deleted.
            for (const QVariantList &cl : clientes) {
                QVariantList valores{cl[0], cl[1]};
                for (int i = 0; i < todas.size(); ++i) {
                    // For addresses, i = 3 is CP: todas holds Domicilio, NumExt, NumInt, CP, and
                    // the row holds two keys before them, so the value is in cl[5].
                    const QVariant v = cl[2 + i];
                    // Only columns from vacias have a null replaced. With addresses columnas has
                    // one entry, so i = 0 (Domicilio) passes as it is and i = 1 to 6 become an
                    // empty text when null.
                    valores << (i >= cp.columnas.size() && v.isNull() ? Vacio : v);
                }
                // Must stay last and in this order, since the insert names Principal and then
                // Eliminado after the copied columns.
                valores << Si << No;
                db.exec(insert, valores, destino);
            }
        });
        // Back to 0, so that later runs skip this copy until crea finds the table missing again.
        PonMarcaUpdate(Update, marca, 0);
    }
    // Set when tRelTipos was created by an earlier run. This block stands before the
    // administrators because they refer to one of the types seeded here.
    if (MarcaUpdateEs(Update, QStringLiteral("RTipos"), 1)) {
        conversion(M, QStringLiteral("17.5"), [this](const db::Database &db) {
            // The position in this list decides the stored number, so new types belong at the end.
            // Reordering would change the meaning of the 5 written with the administrators below.
            const QStringList tipos{QStringLiteral("Acude en Repesentacion"), QStringLiteral("Socio"),
                                    QStringLiteral("Propietario Real"), QStringLiteral("Estructura Corporativa"),
                                    QStringLiteral("Representante Legal o Aministrador Unico")};
            // IdRelTipo is a plain number in the table, not a counter, so it is set here: i = 0
            // gives 1 and i = 4 gives 5, the legal representative.
            for (int i = 0; i < tipos.size(); ++i)
                siembra(db, QStringLiteral("tRelTipos"),
                        {QStringLiteral("IdRelTipo"), QStringLiteral("Descripcion"), QStringLiteral("Observaciones"),
                         QStringLiteral("Eliminado"), QStringLiteral("Sistema")},
                        {i + 1, tipos[i], Vacio, No, Si});
        });
        PonMarcaUpdate(Update, QStringLiteral("RTipos"), 0);
    }
    // Set further down when tCliente received the column IdPersonaAdmon. Each company customer
    // with a named administrator then gets a person record, a link to it and a relation.
    if (MarcaUpdateEs(Update, QStringLiteral("PerAdmon"), 1)) {
        // Declared outside the conversion because the list is read in one conversion and worked
        // through in separate ones afterwards.
        QList<QVariantList> morales;
        conversion(M, QStringLiteral("17.6"), [&](const db::Database &db) {
            // Only the name has to be present. The two surnames may be null and are passed on like
            // that, which tPersonas allows.
            morales = filas(db,
                            QStringLiteral("SELECT NumEmp, ClaveCliente, NombAdmon, ApPatAdmon, ApMatAdmon FROM "
                                           "tCliente WHERE PersonaMoral = ? AND ClaveCliente <> ? AND NombAdmon IS "
                                           "NOT NULL AND NombAdmon <> ? ORDER BY NumEmp, ClaveCliente"),
                            {Si, General, Vacio});
        });
        // One customer at a time: a customer whose administrator cannot be stored keeps
        // none, and the others go on.
        for (const QVariantList &m : morales)
            conversion(M, QStringLiteral("17.6"), [&](const db::Database &db) {
                // The administrator is entered as a natural person, although the customer is a
                // company. IdPersona is left out because the table numbers its rows itself.
                db.exec(QStringLiteral("INSERT INTO tPersonas (NumEmp, PersonaMoral, Nombre, ApellidoPaterno, "
                                       "ApellidoMaterno, Observaciones, Eliminado) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {m[0], No, m[2], m[3], m[4], Vacio, No}, QStringLiteral("tPersonas"));
                // Fetches the number the insert has just received, relying on the newest row
                // having the highest one. Nothing may be inserted into tPersonas between the two
                // statements, or the customer would be linked to another person.
                const QVariant id = db.scalar(QStringLiteral("SELECT MAX(IdPersona) FROM tPersonas"));
                // Without a usable number neither the link nor the relation is written, so no
                // customer points to a person that cannot be found.
                if (id.isNull() || id.toLongLong() < 1)
                    return;
                // Both parts of the customer's key are needed: the same ClaveCliente in another
                // company is a different customer.
                db.exec(QStringLiteral("UPDATE tCliente SET IdPersonaAdmon = ? WHERE NumEmp = ? AND ClaveCliente = ?"),
                        {id, m[0], m[1]});
                // The 5 is the number the legal representative type receives from the seed above.
                // IdIdRelacion accepts no null, so the insert has to give it a value.
                db.exec(QStringLiteral("INSERT INTO tRelCltesPers (NumEmp, ClaveCliente, IdPersonaRel, IdIdRelacion, "
                                       "IdRelTipo, Observaciones, Eliminado) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {m[0], m[1], id, -1, 5, Vacio, No}, QStringLiteral("tRelCltesPers"));
            });
        // Cleared for the list as a whole: a customer that was passed over is not tried again on
        // the next run.
        PonMarcaUpdate(Update, QStringLiteral("PerAdmon"), 0);
    }
    // This step has no mark and looks at the table on each run. It stays harmless when repeated
    // because the level it inserts contains the very word that makes the next run stop.
    if (tabla(M, QStringLiteral("tNivRiesgo")))
        conversion(M, QStringLiteral("17.7"), [](const db::Database &db) {
            // Starting at 99 gives the key 100 on an empty table and also where the numeric keys
            // are all lower. With keys 100 and 200 the new one is 201.
            int mayor = 99;
            // The return inside the loop leaves the whole conversion, so a single medium level
            // anywhere in the table prevents the insert, whatever was counted before it.
            for (const QVariantList &n : filas(db, QStringLiteral("SELECT ClaveNivel, NivelRiesgo FROM tNivRiesgo"))) {
                // the old engine's LIKE ignored letter case, so "Riesgo Medio" is a medium level
                if (n[1].toString().toUpper().contains(QLatin1String("MEDIO")))
                    return;
                bool ok = false;
                // Keys are text. One that is not a number after trimming is left out of the count,
                // and it cannot clash with the new key, which is made of digits only.
                const int k = n[0].toString().trimmed().toInt(&ok);
                if (ok)
                    mayor = qMax(mayor, k);
            }
            // a free key: the highest number plus one (the catalogue's first key on an empty one)
            db.exec(QStringLiteral("INSERT INTO tNivRiesgo (ClaveNivel, NivelRiesgo, Sistema, Comentarios) VALUES (?, "
                                   "?, ?, ?)"),
                    {QString::number(mayor + 1), QStringLiteral("Riesgo Medio"), Si,
                     QStringLiteral("Usuario con mayor supervisión")});
        });

    // ---- the tables, columns and indexes ----
    bool c = false;
    // Creates a table and, if it was really missing, sets the mark that makes a later run fill it.
    // Whether it was missing must be asked before the creation, since afterwards the answer would
    // be no in either case. A table that already existed gets no mark, so the copy does not add to
    // its rows. Tables called without a mark have no fill of their own.
    auto crea = [&](const QString &id, const db::TableDef &def, const QString &marca = {}) {
        const bool falta = !tabla(M, def.name);
        c |= CreaTablaSiFalta(id, def);
        if (falta && !marca.isEmpty())
            PonMarcaUpdate(Update, marca, 1);
    };
    const QStringList empCliente{QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")};
    // Has no mark here: its first rows come from the administrators, whose mark depends on the
    // customer column added in step 17.20.
    crea(QStringLiteral("17.8"),
         tablaDef(QStringLiteral("tPersonas"),
                  QStringLiteral("NumEmp INT, IdPersona AUTOINCREMENT, Nombre VARCHAR(100), ApellidoPaterno "
                                 "VARCHAR(60), ApellidoMaterno VARCHAR(60), PersonaMoral BIT, Observaciones MEMO, "
                                 "Eliminado BIT"),
                  {QStringLiteral("NumEmp"), QStringLiteral("IdPersona")}));
    crea(QStringLiteral("17.9"),
         tablaDef(QStringLiteral("tRelTipos"),
                  QStringLiteral("IdRelTipo INT NOT NULL, Descripcion VARCHAR(100), Observaciones MEMO, Eliminado BIT, "
                                 "Sistema BIT"),
                  {QStringLiteral("IdRelTipo")}),
         QStringLiteral("RTipos"));
    // The key is the relation's own number, so the same customer and person can be joined by
    // several rows, for example with different relation types.
    crea(QStringLiteral("17.10"),
         tablaDef(QStringLiteral("tRelCltesPers"),
                  QStringLiteral("NumEmp INT, IdRelCltePer AUTOINCREMENT, ClaveCliente VARCHAR(8) NOT NULL, "
                                 "IdPersonaRel INT NOT NULL, IdIdRelacion INT NOT NULL, IdRelTipo INT NOT NULL, "
                                 "Observaciones MEMO, Eliminado BIT"),
                  {QStringLiteral("NumEmp"), QStringLiteral("IdRelCltePer")}));
    // Tel accepts no null, which the copy respects by taking only customers that have a phone.
    crea(QStringLiteral("17.11"),
         tablaDef(QStringLiteral("tTelefonos"),
                  QStringLiteral("NumEmp INT NOT NULL, IdTelefono AUTOINCREMENT, ClaveCliente VARCHAR(8) NOT NULL, Tel "
                                 "VARCHAR(30) NOT NULL, Descripcion VARCHAR(50), Principal BIT, Eliminado BIT"),
                  {QStringLiteral("NumEmp"), QStringLiteral("IdTelefono")}),
         QStringLiteral("Tel"));
    crea(QStringLiteral("17.12"),
         tablaDef(QStringLiteral("tDomicilios"),
                  QStringLiteral("NumEmp INT NOT NULL, IdDomicilio AUTOINCREMENT, ClaveCliente VARCHAR(8) NOT NULL, "
                                 "Descripcion VARCHAR(50), Domicilio VARCHAR(100) NOT NULL, NumExt VARCHAR(30), NumInt "
                                 "VARCHAR(30), CP VARCHAR(12), Colonia VARCHAR(60), ClaveCiudad VARCHAR(8), Municipio "
                                 "VARCHAR(50), Principal BIT, Eliminado BIT"),
                  {QStringLiteral("NumEmp"), QStringLiteral("IdDomicilio")}),
         QStringLiteral("Dir"));
    // Here the text Ident is required and the type ClaveId is not, whereas the copy selects
    // customers by ClaveId. That is why the copy has to fill in a missing Ident.
    crea(QStringLiteral("17.13"),
         tablaDef(QStringLiteral("tIdentificaciones"),
                  QStringLiteral("NumEmp INT NOT NULL, IdIdentificacion AUTOINCREMENT, ClaveCliente VARCHAR(8) NOT "
                                 "NULL, Descripcion VARCHAR(50), ClaveId VARCHAR(3), Ident VARCHAR(30) NOT NULL, "
                                 "FecVencId DATETIME, Principal BIT, Eliminado BIT"),
                  {QStringLiteral("NumEmp"), QStringLiteral("IdIdentificacion")}),
         QStringLiteral("Ident"));
    crea(QStringLiteral("17.14"),
         tablaDef(QStringLiteral("tActividades"),
                  QStringLiteral("NumEmp INT NOT NULL, IdActividad AUTOINCREMENT, ClaveCliente VARCHAR(8) NOT NULL, "
                                 "Descripcion VARCHAR(50), ClaveSector VARCHAR(4) NOT NULL, Principal BIT, Eliminado "
                                 "BIT"),
                  {QStringLiteral("NumEmp"), QStringLiteral("IdActividad")}),
         QStringLiteral("Act"));
    crea(QStringLiteral("17.15"),
         tablaDef(QStringLiteral("tDetenCont"),
                  QStringLiteral("NumEmp INT, IdDetenCont AUTOINCREMENT, ClaveCliente VARCHAR(8) NOT NULL, Control1 "
                                 "BIT, Control2 BIT, Control3 BIT, Control4 BIT, Control5 BIT, Control INT, "
                                 "Observaciones MEMO, Eliminado BIT"),
                  {QStringLiteral("NumEmp"), QStringLiteral("IdDetenCont")}));
    crea(QStringLiteral("17.16"),
         tablaDef(QStringLiteral("tSocios"),
                  QStringLiteral("NumEmp INT, IdSocio AUTOINCREMENT, IdPersona INT NOT NULL, Capital FLOAT, Porcentaje "
                                 "FLOAT, RFC VARCHAR(13), CURP VARCHAR(18), Observaciones MEMO, Eliminado BIT"),
                  {QStringLiteral("NumEmp"), QStringLiteral("IdSocio")}));
    crea(QStringLiteral("17.17"),
         tablaDef(QStringLiteral("tEstrucCorp"),
                  QStringLiteral("NumEmp INT, idEstrucCorp AUTOINCREMENT, IdPersona INT NOT NULL, Cargo VARCHAR(254), "
                                 "Observaciones MEMO, Eliminado BIT"),
                  {QStringLiteral("NumEmp"), QStringLiteral("idEstrucCorp")}));
    // The date is the key rather than the counter IdDia, so a day can be entered only once. A row
    // marked as deleted still occupies its date.
    crea(QStringLiteral("17.18"),
         tablaDef(QStringLiteral("tDiasNoCNBV"),
                  QStringLiteral("IdDia AUTOINCREMENT, Fecha DATE NOT NULL, Sistema BIT, Eliminado BIT"),
                  {QStringLiteral("Fecha")}));
    // One row per day, company and currency number. None of the columns accepts null, so an insert
    // must supply every amount, with 0 where there was no movement.
    crea(QStringLiteral("17.19"),
         tablaDef(QStringLiteral("tPosicion"),
                  QStringLiteral("Fecha DATE NOT NULL, NumEmp INT NOT NULL, NumeroDivisa SMALLINT NOT NULL, Inicial "
                                 "FLOAT NOT NULL, EqInicial FLOAT NOT NULL, Entradas FLOAT NOT NULL, EqEnts FLOAT NOT "
                                 "NULL, Salidas FLOAT NOT NULL, EqSals FLOAT NOT NULL, Existencia FLOAT NOT NULL, "
                                 "EqExist FLOAT NOT NULL, Promedio FLOAT NOT NULL, Utilidad FLOAT NOT NULL, "
                                 "UtilInicial FLOAT NOT NULL, Ingresos FLOAT NOT NULL, Egresos FLOAT NOT NULL"),
                  {QStringLiteral("Fecha"), QStringLiteral("NumEmp"), QStringLiteral("NumeroDivisa")}));
    const QString cliente = QStringLiteral("tCliente");
    // The missing column is the sign of an old customer table, and it has to be tested before the
    // step below adds it. Once it exists, neither the addition nor the mark is repeated, so
    // administrators are not converted twice.
    if (tabla(M, cliente) && !columna(M, cliente, QStringLiteral("IdPersonaAdmon"))) {
        // The seven columns go in together on the strength of IdPersonaAdmon alone. A further
        // column added to this list would not reach databases that already have IdPersonaAdmon; it
        // needs a step of its own.
        c |= AgregaColumnaSiFalta(QStringLiteral("17.20"), cliente, QStringLiteral("IdPersonaAdmon"),
                                  QStringLiteral("IdPersonaAdmon INT, Fideicomiso BIT, FecVencId DATETIME, FecActExp "
                                                 "DATETIME, ObjetoSocial MEMO, CapitalSocial INT, Eliminado BIT"));
        PonMarcaUpdate(Update, QStringLiteral("PerAdmon"), 1);
    }
    c |= AgregaColumnaSiFalta(QStringLiteral("17.21"), QStringLiteral("tRelCltes"), QStringLiteral("PR"),
                              QStringLiteral("PR BIT, IdRelacionado INT"));
    c |= AgregaColumnaSiFalta(QStringLiteral("17.22"), QStringLiteral("tRelevan"), QStringLiteral("FecDict"),
                              QStringLiteral("FecDict DATETIME, Reportar BIT"));
    // The column tested is IdPersona, although the list begins with the counter; both are added
    // together.
    c |= AgregaColumnaSiFalta(QStringLiteral("17.23"), QStringLiteral("tTempNombresComp"), QStringLiteral("IdPersona"),
                              QStringLiteral("IdTempNombresComp AUTOINCREMENT, IdPersona INT"));
    // The old step also turned the table's primary key into a plain index; every table
    // keeps its primary key here, so only the size changes.
    c |= CambiaTamColumna(QStringLiteral("17.24"), QStringLiteral("tUsrDetecBloq"), QStringLiteral("Motivo"), 254,
                          QStringLiteral("VARCHAR(254)"));
    c |= AgregaColumnaSiFalta(QStringLiteral("17.25"), QStringLiteral("tUsrDetecBloq"), QStringLiteral("PerRel"),
                              QStringLiteral("PerRel BIT"));
    // The invoice upgrade already creates this column as MEMO, so this step concerns a tStrucFact
    // that was made earlier with another type.
    c |= CambiaTipoColumna(QStringLiteral("17.26"), QStringLiteral("tStrucFact"), QStringLiteral("sCFDI_Msj"),
                           db::FieldType::Memo, QStringLiteral("MEMO"));
    c |= AgregaColumnaSiFalta(QStringLiteral("17.27"), QStringLiteral("tEstados"), QStringLiteral("AltoRiesgo"),
                              QStringLiteral("AltoRiesgo BIT"));

    // Not those over a table's own primary key (the customer's company and key, the
    // sub-records' numbers): they only cost writes, and the own steps drop them.
    const QList<std::tuple<const char *, const char *, QStringList>> indices{
        {"tRelCltesPers", "idx_IdClaveCliente", empCliente},
        {"tRelCltesPers", "idx_IdPersonaRel", {QStringLiteral("NumEmp"), QStringLiteral("IdPersonaRel")}},
        {"tTelefonos", "idx_IdClaveCliente", {QStringLiteral("ClaveCliente")}},
        {"tTelefonos", "index_Tel", {QStringLiteral("Tel")}},
        {"tDomicilios", "idx_IdClaveCliente", {QStringLiteral("ClaveCliente")}},
        {"tDomicilios", "idx_Dom", {QStringLiteral("Domicilio")}},
        {"tIdentificaciones", "idx_IdClaveCliente", {QStringLiteral("ClaveCliente")}},
        {"tIdentificaciones", "idx_Ident", {QStringLiteral("Ident")}},
        {"tActividades", "idx_IdClaveCliente", {QStringLiteral("ClaveCliente")}},
        {"tActividades", "idx_ClavAct", {QStringLiteral("ClaveSector")}},
        {"tSocios", "IdPersona", {QStringLiteral("IdPersona")}},
        {"tEstrucCorp", "IdPersona", {QStringLiteral("IdPersona")}},
        {"tDetenCont", "ClaveCliente", {QStringLiteral("ClaveCliente")}},
    };
    // Runs after the creations above, so the new tables are there to be indexed. Names such as
    // idx_IdClaveCliente recur in several tables, so an index is identified by table and name
    // together. The results are not added to c.
    for (const auto &[t, ix, campos] : indices)
        AgregaIndiceSiFalta(QString::fromLatin1(t), QString::fromLatin1(ix), campos);

    const QString tipos = QStringLiteral("tTiposDocto");
    // Tests for the column first, so the addition and the update happen once. If the update ran
    // each time, it would again mark as deleted a document type that had since been restored.
    if (tabla(M, tipos) && !columna(M, tipos, QStringLiteral("Eliminado")))
        c |= paso(M, QStringLiteral("17.29"), [&](const db::Database &db) {
            // The column must exist before the update below can name it.
            agregaColumnas(db, M, tipos, QStringLiteral("Eliminado BIT"));
            // Finds the row by its description, not by a key. Where no type has exactly this text,
            // nothing is updated; the other types are not touched.
            db.exec(QStringLiteral("UPDATE tTiposDocto SET Eliminado = ? WHERE Descripcion = ?"),
                    {Si, QStringLiteral("Cheque de Viajero")});
        });
    // Covers the steps joined into c: tables, columns and the document types. Copies, seeds, the
    // medium risk level and the indexes do not count, so a run that did only those returns false.
    return c;
}

} // namespace esquema::detail
