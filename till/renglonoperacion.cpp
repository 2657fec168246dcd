/*
 * Works out the values shown beside an operation row, as free functions over plain values, and
 * builds the dataset that calls several of them. DatasetVentana hangs lookups and a calcFields
 * handler on tMovtos; the handler reads the looked-up currency and customer values and passes them
 * through functions such as Importe, NomComp and MonTxt. LeeRelacionados starts from keys those
 * lookups deliver, so it needs a dataset with these fields, standing on its row. Comision stands
 * apart and keeps state: a percentage, an amount and a guard against re-entry.
 */
#include "till/renglonoperacion.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"

#include <QSqlQuery>
#include <QStringList>

namespace RenglonOperacion {

// 3 at 17.1234 is 51.3702 and gives 51.37.
double Importe(double cantidad, double cotizacion)
{
    return DataMain::Redondea(2, cantidad * cotizacion);
}

// The quantity itself is subtracted, not quantity times rate. Received 500 for 420 gives 80.00;
// received 400 for 420 gives -20.00, since a shortfall is not cut to 0.
std::optional<double> Entregado(double cantidad, double recibido)
{
    if (cantidad > 0 && recibido > 0)
        return DataMain::Redondea(2, recibido - cantidad);
    return std::nullopt;
}

// Received 500 for an amount of 486.37 leaves 13.63, which is handed back as 13.60 because the
// last 3 cents have no coin.
std::optional<double> CambioVenta(double importeCaptura, double recibido)
{
    if (importeCaptura > 0 && recibido > 0)
        return DataMain::RedondeaImporte(true, false, recibido - importeCaptura);
    return std::nullopt;
}

// Hidden for level 2 exactly; other levels, higher or lower, get the key.
QString ShowCveEmp(const QString &claveEmp, int nivelUsuario)
{
    return nivelUsuario == 2 ? QString() : claveEmp;
}

// The number decides first, and the symbol only for numbers other than 0 and 1. Number 5 with
// "MXN" gives "1", with "USD" gives "2" and with "Euro" gives "EUR".
QString MonTxt(qint64 numeroDivisa, const QString &moneda)
{
    if (numeroDivisa == 0)
        return QStringLiteral("1");
    if (numeroDivisa == 1)
        return QStringLiteral("2");
    // The symbols are matched as written: "dlls" is not one of them and gives "DLL" below.
    const QString &m = moneda;
    // The null QString at the end equals an empty text, so a row without a symbol is coded "2"
    // like the dollar.
    static const QStringList dolares{QStringLiteral("USD"), QStringLiteral("DLL"), QStringLiteral("DLLS"),
                                     QStringLiteral("DOL"), QString()};
    if (dolares.contains(m))
        return QStringLiteral("2");
    if (m == QLatin1String("M.N.") || m == QLatin1String("MXN"))
        return QStringLiteral("1");
    return m.left(3).toUpper();
}

QString IdentYNomb(const QString &ident, const QString &claveCliente, const QString &nomComp)
{
    return ClaveYDesc(ident.isEmpty() ? claveCliente : ident, nomComp);
}

// The blank goes in together with the surname, so a missing one leaves no double blank: "Ana", "",
// "Ruiz" gives "Ana Ruiz".
QString NomComp(const QString &nombre, const QString &paterno, const QString &materno)
{
    QString r = nombre;
    for (const QString &apellido : {paterno, materno})
        if (!apellido.isEmpty())
            r += QLatin1Char(' ') + apellido;
    return r;
}

QString ClaveYDesc(const QString &clave, const QString &descripcion)
{
    return QStringLiteral("(") + clave + QStringLiteral(") ") + descripcion;
}

// 2.5 percent of 1000 gives 25.00. When the percentage or `importeCaptura` is 0 or less the amount
// becomes 0, while the percentage is kept as typed.
bool Comision::cambiaPorcentaje(double porcentaje, double importeCaptura, const std::function<void()> &muestra)
{
    if (m_enCurso)
        return false;
    m_enCurso = true;
    m_porc = porcentaje;
    m_cant = porcentaje > 0 && importeCaptura > 0 ? DataMain::Redondea(2, porcentaje * 0.01 * importeCaptura) : 0;
    // Must run before the guard is lowered. 3.333 percent of 100 is shown as 3.33, and that change
    // comes back as cambiaCantidad; outside the guard it would turn the typed 3.333 into 3.33.
    if (muestra)
        muestra();
    m_enCurso = false;
    return true;
}

// 25 on 1000 gives 2.5 percent; 10 on 300 gives 3.333..., left unrounded so that it still leads
// back to the typed amount. The test on `importeCaptura` also keeps the division away from 0.
bool Comision::cambiaCantidad(double cantidad, double importeCaptura, const std::function<void()> &muestra)
{
    if (m_enCurso)
        return false;
    m_enCurso = true;
    m_cant = cantidad;
    m_porc = cantidad > 0 && importeCaptura > 0 ? cantidad / importeCaptura * 100 : 0;
    if (muestra)
        muestra();
    m_enCurso = false;
    return true;
}

std::unique_ptr<db::Dataset> DatasetVentana(TdmMain &dm, const QString &cotizacion)
{
    const db::Database base = dm.dbMain();
    auto ds = std::make_unique<db::Dataset>(base, esquema::tabla(QStringLiteral("tMovtos")));
    const db::TableDef &divisas = esquema::tabla(QStringLiteral("tDivisas"));
    const db::TableDef &clientes = esquema::tabla(QStringLiteral("tCliente"));
    // One lookup: the row's `llaves` are matched with `llavesTabla` of `tabla`, and the column
    // `resultado` found there appears in the row as `nombre`.
    const auto busca = [&](const QString &nombre, const QStringList &llaves, const db::TableDef &tabla,
                           const QStringList &llavesTabla, const QString &resultado) {
        ds->addLookupField({nombre, llaves, tabla, llavesTabla, resultado, base});
    };
    const QStringList divisa{QStringLiteral("NumeroDivisa")};
    // Each pair is the field name in the row and the column of tDivisas. They differ only for
    // Moneda, which carries Simbolo and is the text MonTxt receives.
    for (const auto &[nombre, campo] : std::initializer_list<std::pair<const char *, const char *>>{
             {"Divisa", "Divisa"},
             {"Pagare", "Pagare"},
             {"MaxAut", "MaxAut"},
             {"EsProducto", "EsProducto"},
             {"DivisaRel", "DivisaRel"},
             {"Moneda", "Simbolo"},
             {"ClaveGrupo", "ClaveGrupo"},
             {"LimMinimo", "LimMinimo"}})
        busca(QString::fromLatin1(nombre), divisa, divisas, divisa, QString::fromLatin1(campo));
    // The rate keeps its column name, so `cotizacion` has to name a real column of tDivisas.
    busca(cotizacion, divisa, divisas, divisa, cotizacion);
    // Both columns take part in the match, so a row finds only customers of its own company.
    const QStringList cliente{QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")};
    for (const char *campo : {"Ident", "Nombre", "ApellidoPaterno", "ApellidoMaterno", "ClaveSector", "RFC",
                              "PersonaMoral", "ClaveRiesgo", "ClaveCiudad"})
        busca(QString::fromLatin1(campo), cliente, clientes, cliente, QString::fromLatin1(campo));
    // The related person through the second view of the customers.
    const QStringList relacionado{QStringLiteral("NumEmp"), QStringLiteral("ClteRel")};
    // ClteRel of the row is matched with ClaveCliente of the table. The results need names of
    // their own because Nombre and the surnames already belong to the row's customer.
    for (const auto &[nombre, campo] : std::initializer_list<std::pair<const char *, const char *>>{
             {"NombreRel", "Nombre"}, {"PaternoRel", "ApellidoPaterno"}, {"MaternoRel", "ApellidoMaterno"}})
        busca(QString::fromLatin1(nombre), relacionado, clientes, cliente, QString::fromLatin1(campo));

    ds->addCalcField(db::ColumnDef::of(QStringLiteral("Importe"), db::FieldType::Double));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("ShowCveEmp"), 15));
    ds->addCalcField(db::ColumnDef::of(QStringLiteral("Entregado"), db::FieldType::Double));
    // The widths 255, 3 and 222 return as left() cuts in the handler below; change both together.
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("IdentYNomb"), 255));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("MonTxt"), 3));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("NomComp"), 222));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("ClRelNomCom"), 222));
    // The handler keeps this pointer and reads the user's level at each calculation, so the
    // TdmMain must outlive the dataset.
    TdmMain *modulo = &dm;
    ds->events.calcFields = [modulo](db::Dataset &d) {
        const double cantidad = d.number(QStringLiteral("Cantidad"));
        d.setValue(QStringLiteral("Importe"), Importe(cantidad, d.number(QStringLiteral("Cotizacion"))));
        d.setValue(QStringLiteral("ShowCveEmp"), ShowCveEmp(d.text(QStringLiteral("ClaveEmp")), modulo->NivelEmpActual));
        // No value is written when there is no change to give, instead of a 0 that would read as
        // an exact payment.
        if (const auto entregado = Entregado(cantidad, d.number(QStringLiteral("Recibido"))))
            d.setValue(QStringLiteral("Entregado"), *entregado);
        const QString nomComp = NomComp(d.text(QStringLiteral("Nombre")), d.text(QStringLiteral("ApellidoPaterno")),
                                        d.text(QStringLiteral("ApellidoMaterno")));
        // Only the stored copy is cut here; IdentYNomb works on the whole name and is cut after
        // the key is added.
        d.setValue(QStringLiteral("NomComp"), nomComp.left(222));
        d.setValue(QStringLiteral("IdentYNomb"), IdentYNomb(d.text(QStringLiteral("Ident")),
                                                            d.text(QStringLiteral("ClaveCliente")), nomComp)
                                                     .left(255));
        d.setValue(QStringLiteral("MonTxt"),
                   MonTxt(d.integer(QStringLiteral("NumeroDivisa")), d.text(QStringLiteral("Moneda"))).left(3));
        d.setValue(QStringLiteral("ClRelNomCom"), NomComp(d.text(QStringLiteral("NombreRel")),
                                                          d.text(QStringLiteral("PaternoRel")),
                                                          d.text(QStringLiteral("MaternoRel")))
                                                      .left(222));
    };
    return ds;
}

// Each query fills its own part of `r`. A key with no row leaves that part at its defaults, empty
// texts and false, without an error.
Relacionados LeeRelacionados(TdmMain &dm, const db::Dataset &movtos)
{
    Relacionados r;
    const db::Database base = dm.dbMain();
    base.forEach(
        QStringLiteral("SELECT Grupo, InstMonet, ClaveConcepto FROM tGrupos WHERE ClaveGrupo = ?"),
        {movtos.text(QStringLiteral("ClaveGrupo"))},
        [&](const QSqlQuery &q) {
            r.grupo = q.value(0).toString();
            r.instMonet = q.value(1).toString();
            r.claveConcepto = q.value(2).toString();
        },
        QStringLiteral("tGrupos"));
    base.forEach(
        QStringLiteral("SELECT PermiteVtasGde, AltoRiesgo, ClaveActividad, Sector FROM tSector WHERE ClaveSector = ?"),
        {movtos.text(QStringLiteral("ClaveSector"))},
        [&](const QSqlQuery &q) {
            // permiteCompsGde comes from the column PermiteVtasGde; a NULL counts as false.
            r.permiteCompsGde = q.value(0).toInt() != 0;
            r.activAltoRiesgo = q.value(1).toInt() != 0;
            r.claveActividad = q.value(2).toString();
            r.sector = q.value(3).toString();
        },
        QStringLiteral("tSector"));
    base.forEach(
        QStringLiteral("SELECT NivelRiesgo FROM tNivRiesgo WHERE ClaveNivel = ?"),
        {movtos.text(QStringLiteral("ClaveRiesgo"))}, [&](const QSqlQuery &q) { r.nivelRiesgo = q.value(0).toString(); },
        QStringLiteral("tNivRiesgo"));
    // LEFT JOIN keeps the city when its state or country is missing; the missing columns arrive
    // NULL and become empty texts and false.
    base.forEach(
        QStringLiteral("SELECT c.Ciudad, c.AltoRiesgo, e.ClaveEstado, e.Estado, e.AltoRiesgo, p.Pais, p.AltoRiesgo "
                       "FROM tCiudad c LEFT JOIN tEstados e ON e.ClaveEstado = c.ClaveEstado "
                       "LEFT JOIN tPaises p ON p.ClavePais = e.ClavePais WHERE c.ClaveCiudad = ?"),
        {movtos.text(QStringLiteral("ClaveCiudad"))},
        [&](const QSqlQuery &q) {
            r.ciudad = q.value(0).toString().trimmed();
            r.ciudadAltoRiesgo = q.value(1).toInt() != 0;
            r.claveEstado = q.value(2).toString();
            r.estado = q.value(3).toString().trimmed();
            r.estadoAltoRiesgo = q.value(4).toInt() != 0;
            r.pais = q.value(5).toString().trimmed();
            r.paisRiesgo = q.value(6).toInt() != 0;
        },
        QStringLiteral("tCiudad"));
    return r;
}

// Only sets values in the row; posting it is left to the caller.
void ValoresNuevaCompra(db::Dataset &movtos, TdmMain &dm, double cotizacion, const QDate &fecha)
{
    movtos.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
    movtos.setValue(QStringLiteral("NumeroDivisa"), 1);
    movtos.setValue(QStringLiteral("Tipo"), QStringLiteral("C"));
    movtos.setValue(QStringLiteral("Cantidad"), 0.0);
    movtos.setValue(QStringLiteral("Concepto"), QStringLiteral(" Compra de Divisa"));
    movtos.setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
    movtos.setValue(QStringLiteral("ClaveCliente"), QStringLiteral("10000000"));
    for (const char *campo : {"Impreso", "Sistema", "Cancelado", "EsCompl"})
        movtos.setValue(QString::fromLatin1(campo), false);
    movtos.setValue(QStringLiteral("AfectaCaja"), true);
    movtos.setValue(QStringLiteral("Recibido"), 0.0);
    // A rate of 0 or less is not written, so Cotizacion keeps what the row already had.
    if (cotizacion > 0)
        movtos.setValue(QStringLiteral("Cotizacion"), cotizacion);
    movtos.setValue(QStringLiteral("Fecha"), fecha);
}

} // namespace RenglonOperacion
