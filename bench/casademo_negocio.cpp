/*
 * Fills the house with currencies, stock, limits, catalogues and payment orders by setting the
 * widgets of the program's own windows and calling their handlers, or by calling the routines
 * directly where a step has no window. Each step builds its own local window or data object and
 * returns a bool; what links one step to the next is the data saved through dmMain(). Order
 * therefore matters: divisas() has to run before cotizacionesDivisas(), existencias() and
 * preferencias(), which look up or use the numbers it adds. Catalogue entries are chosen by their
 * stored key through eligeDato, not by their position or visible text.
 */
#include "casademo.h"

#include "cash/movtoscaja.h"
#include "common/codec1252.h"
#include "common/inifile.h"
#include "compliance/parampld.h"
#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "orders/importaordenes.h"
#include "pawn/grpprods.h"
#include "pawn/parametrosempenos.h"
#include "pawn/prods.h"
#include "pawn/unidades.h"
#include "shell/company.h"
#include "shell/conceptos.h"
#include "shell/divisas.h"
#include "shell/prefer.h"
#include "till/setcotiz.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <variant>

namespace casademo {

namespace {

// Selects the entry whose item data equals dato. When there is none, findData gives -1, the
// current selection stays as it was and the result is false, so a caller can stop before saving a
// record tied to the wrong entry.
bool eligeDato(QComboBox *lista, const QVariant &dato)
{
    const int i = lista->findData(dato);
    if (i >= 0)
        lista->setCurrentIndex(i);
    return i >= 0;
}

// Adds one currency through its window. A group that is not in the list ends the step before
// Graba, so nothing is saved under another group. With documento true the currency is kept off the
// bar, marked with chPagare and related to currency 1, the dollar.
bool divisa(int numero, const QString &nombre, const QString &grupo, const QString &simbolo, const QString &corta,
            bool documento)
{
    TfrmDivisas w;
    w.show();
    // Stands in for the question btSimboloClick asks, so the symbol is answered with nobody at the
    // keyboard. It has to be set before that click, and simbolo is captured by value so the
    // callback owns its copy.
    w.pideSimbolo = [simbolo](const QString &, QString &elegido) {
        elegido = simbolo;
        return true;
    };
    w.Nuevo();
    w.edNumero->setText(QString::number(numero));
    w.edDivisa->setText(nombre);
    if (!eligeDato(w.cbGrupo, grupo))
        return false;
    w.btSimboloClick();
    w.edDescCorta->setText(corta);
    w.chMostrarBarra->setChecked(!documento);
    if (documento) {
        // click() emits clicked as a person's press does, whereas setChecked would emit only
        // toggled; the related currency is chosen after it.
        w.chPagare->click();
        eligeDato(w.cbDivisaRel, 1);
    }
    const bool hecho = w.Graba(false);
    w.close();
    return hecho;
}

} // namespace

// The && stops at the first failure: if the euro is not saved, the cheque is not tried.
bool divisas()
{
    return divisa(kEuro, QStringLiteral("Euro"), QStringLiteral("1000"), QStringLiteral("EUR"), QStringLiteral("Euros"),
                  false) &&
           divisa(kChequeDolares, QStringLiteral("Cheques en Dólares"), QStringLiteral("1002"), QStringLiteral("USD"),
                  QStringLiteral("Dólares"), true);
}

bool cotizacionesDivisas()
{
    CotizacionesDia dia;
    if (!dia.abre())
        return false;
    const struct
    {
        int numero;
        double compra, venta;
    } cotizaciones[] = {{kEuro, 19.40, 20.60}, {kChequeDolares, 16.90, 17.90}};
    for (const auto &c : cotizaciones) {
        dia.eligeDivisa(c.numero);
        db::Dataset &d = dia.divisas();
        // Checks that the current row really is the requested currency. If the number is missing,
        // editing here would put, for example, the euro's 19.40 and 20.60 on some other currency.
        if (d.integer(QStringLiteral("NumeroDivisa")) != c.numero)
            return false;
        d.edit();
        d.setValue(QStringLiteral("CotizCompra"), c.compra);
        d.setValue(QStringLiteral("CotizVenta"), c.venta);
        // Posts the edit before the next turn moves to another currency.
        dia.posteaDivisas();
    }
    dia.cierra();
    return true;
}

// Creates the concept first, because each cash entry carries its key and text. The key is read
// from the window after saving, and LeeConcepto reads the concept back to confirm that it exists.
bool existencias()
{
    TdmMain &dm = *dmMain();
    TfrmConceptos w;
    w.show();
    w.Nuevo();
    w.edConcepto->setText(QStringLiteral("FONDO INICIAL DE CAJA"));
    if (!w.Graba(false))
        return false;
    const QString clave = w.lbClave->text();
    w.close();
    const auto concepto = MovtosCaja::LeeConcepto(dm, clave);
    if (!concepto)
        return false;
    // The capital the house brings into the till on its first day: pesos to pay purchases with,
    // dollars and euros to sell.
    const struct
    {
        // Each rate is the value in pesos of one unit, so pesos go in at 1. The dollars are worth
        // 20,000 x 17.10 = 342,000 pesos and the euros 10,000 x 19.40 = 194,000; both rates equal
        // the day's buy rates set earlier.
        int divisa;
        double cantidad, cotizacion;
    } fondos[] = {{0, 500000, 1}, {1, 20000, 17.10}, {kEuro, 10000, 19.40}};
    for (const auto &f : fondos) {
        MovtosCaja::Movimiento m;
        m.tipo = QStringLiteral("I");
        m.divisa = f.divisa;
        m.cantidad = f.cantidad;
        m.cotizacion = f.cotizacion;
        m.fecha = dm.FechaTrabajo;
        m.hora = QTime::currentTime();
        m.claveConcepto = clave;
        m.concepto = concepto->texto;
        m.observaciones = QStringLiteral("FONDO DE LA DEMOSTRACION");
        // A result of zero or less means the entry was not saved, and the step ends there without
        // trying the remaining funds.
        if (MovtosCaja::Graba(dm, m) <= 0)
            return false;
    }
    return true;
}

bool limitesPLD()
{
    // The limits a house sets in dollars: identification from 1,000, the reminder of the copy
    // of the identification from 3,000, operations of 500 and more counted for the profiles,
    // relevant operations from 5,000 (which, with PedirAutoriz, need the officer's
    // authorisation for a natural person) and at most 10,000 per customer and day.
    TfrmParamPLD w;
    w.show();
    w.edLimIdent->setText(QStringLiteral("1000"));
    w.edAlertaIdent->setText(QStringLiteral("3000"));
    w.edConsInu->setText(QStringLiteral("500"));
    w.edLimRelInu->setText(QStringLiteral("5000"));
    w.edLimMax->setText(QStringLiteral("10000"));
    const bool hecho = w.btAceptaClick();
    w.close();
    return hecho;
}

bool parametrosEmpenos()
{
    // The defaults, written so the settings file holds the pawn shop's rules.
    TdmMain &dm = *dmMain();
    // Muestra turns the current preferences into the form's values and Acepta checks them as if
    // they had been typed, giving either a Rechazo with its reason or the Preferencias to save.
    const auto aceptado = ParametrosEmpenos::Acepta(ParametrosEmpenos::Muestra(dm.Pref, QDate::currentDate()), dm.Pref);
    if (const auto *rechazo = std::get_if<ParametrosEmpenos::Rechazo>(&aceptado)) {
        std::printf("  aviso: %s\n", qPrintable(rechazo->texto));
        return false;
    }
    return ParametrosEmpenos::Graba(dm, std::get<Preferencias>(aceptado));
}

// Runs from units to groups to articles, because each level refers to the one before by key. The
// keys "100" and "101" are written in the tables below, so they must match the numbers the new
// units and groups receive; if one does not, eligeDato fails and that record is not saved.
bool catalogosEmpenos()
{
    bool hecho = true;
    for (const char *unidad : {"GRAMOS", "PIEZAS"}) {
        TfrmUnidades w;
        w.show();
        w.Nuevo();
        w.edUnidad->setText(QString::fromLatin1(unidad));
        // Graba stands to the left of &&, so the next unit is still tried after a failure while
        // hecho keeps the false.
        hecho = w.Graba(false) && hecho;
        w.close();
    }
    const struct
    {
        // The monthly rate is the daily one over the 30 days of the term: 0.20 x 30 = 6.00 for
        // gold and 0.30 x 30 = 9.00 for watches.
        const char *grupo, *diaria, *mensual, *interesMinimo, *plazo, *unidad;
    } grupos[] = {{"ORO", "0.20", "6.00", "20.00", "30", "100"},
                  {"RELOJES Y ELECTRONICOS", "0.30", "9.00", "30.00", "30", "101"}};
    for (const auto &g : grupos) {
        TfrmGrpProds w;
        w.show();
        w.Nuevo();
        w.edGrupo->setText(QString::fromLatin1(g.grupo));
        w.edPorcComisDiaria->setText(QString::fromLatin1(g.diaria));
        w.edPorcComisMens->setText(QString::fromLatin1(g.mensual));
        w.edPorcComisMin->setText(QStringLiteral("0"));
        w.edPrestamoBase->setText(QStringLiteral("0"));
        w.edImpIntMin->setText(QString::fromLatin1(g.interesMinimo));
        w.edDiasPlazo->setText(QString::fromLatin1(g.plazo));
        hecho = eligeDato(w.cbClaveUni, QString::fromLatin1(g.unidad)) && w.Graba(false) && hecho;
        w.close();
    }
    // The type box: 1 is "&10 Kilates", 2 "1&4 Kilates", 6 "&Otro Tipo:".
    const struct
    {
        // In each row the prices keep the order minimo, base, tope, maximo, as in 400, 450, 600,
        // 650 for the ring.
        const char *articulo, *grupo, *base, *tope, *minimo, *maximo;
        int tipo;
        const char *otro;
    } articulos[] = {{"ANILLO DE ORO", "100", "450", "600", "400", "650", 2, ""},
                     {"CADENA DE ORO", "100", "350", "480", "300", "500", 1, ""},
                     {"RELOJ DE PULSO", "101", "800", "2500", "500", "3000", 6, "RELOJ"}};
    for (const auto &a : articulos) {
        TfrmProds w;
        w.show();
        w.Nuevo();
        w.edProducto->setText(QString::fromLatin1(a.articulo));
        const bool grupo = eligeDato(w.cbClaveGrupo, QString::fromLatin1(a.grupo));
        w.edPrecioBase->setText(QString::fromLatin1(a.base));
        w.edPrecioTope->setText(QString::fromLatin1(a.tope));
        w.edPrecioMinInfo->setText(QString::fromLatin1(a.minimo));
        w.edPrecioMaxInfo->setText(QString::fromLatin1(a.maximo));
        // tipo is used directly as the index into chTipos, so a new row needs a value that exists
        // there.
        w.chTipos[size_t(a.tipo)]->click();
        if (*a.otro)
            w.edTipoProd->setText(QString::fromLatin1(a.otro));
        hecho = grupo && w.Graba(false) && hecho;
        w.close();
    }
    return hecho;
}

// Each bank gets a fresh window, and a failure with one does not keep the other from being tried.
bool bancos()
{
    bool hecho = true;
    for (const char *banco : {"BANCO DE OCCIDENTE (DEMOSTRACION)", "BANCO DEL PACIFICO (DEMOSTRACION)"}) {
        TfrmCompany w;
        w.show();
        w.Nuevo();
        w.edBanco->setText(QString::fromLatin1(banco));
        hecho = w.Graba(false) && hecho;
        w.close();
    }
    return hecho;
}

bool companiasServicios()
{
    // No window of the program marks a company as a service company (the institutions window
    // keeps the banks); the rows go in through the data layer, numbered as that window numbers.
    TdmMain &dm = *dmMain();
    const struct
    {
        const char *nombre;
        double comision;
        // Tells how comision is read: 12.0 and 8.0 are amounts, 1.5 is a percentage.
        bool porcentaje;
    } companias[] = {{"LUZ DE JALISCO (DEMOSTRACION)", 12.0, false},
                     {"AGUA DE GUADALAJARA (DEMOSTRACION)", 8.0, false},
                     {"TELEFONOS DE OCCIDENTE (DEMOSTRACION)", 1.5, true}};
    try {
        const db::Database base = dm.dbMain();
        db::Transaction t(base);
        db::Dataset ds(base, esquema::tabla(QStringLiteral("tBancos")));
        ds.open();
        for (const auto &c : companias) {
            ds.append();
            ds.setValue(QStringLiteral("Banco"), QString::fromLatin1(c.nombre));
            ds.setValue(QStringLiteral("EsBanco"), false);
            ds.setValue(QStringLiteral("EsPagoEnvios"), false);
            ds.setValue(QStringLiteral("EsServicios"), true);
            ds.setValue(QStringLiteral("ComisionServicios"), c.comision);
            ds.setValue(QStringLiteral("EsComisionPorcentaje"), c.porcentaje);
            const qint64 numero = db::postWithNextNumber(ds, QStringLiteral("NumeroBanco"));
            // A missing log entry only prints a warning; the company stays in the transaction and
            // the step can still succeed.
            if (!dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual))
                std::printf("  aviso: la compañía %lld no quedó en la bitácora\n", numero);
        }
        // Reached only when all three rows have been posted; a DbError from any of them skips the
        // commit and the step returns false.
        t.commit();
    } catch (const db::DbError &e) {
        std::printf("  aviso: %s\n", qPrintable(e.message()));
        return false;
    }
    return true;
}

// Writes a three-order file, parses it, stages the rows with Agrega and turns them into orders
// with Registra. Success needs all three at both ends: three rows read and three orders generated.
bool ordenes(const QString &carpeta)
{
    TdmMain &dm = *dmMain();
    const QString archivo = carpeta + QStringLiteral("/OrdenesDemo.csv");
    codec1252::escribeArchivoTexto(
        archivo, QStringLiteral("Compañía,Código,Fecha,Divisa,Cantidad,Nombre,Paterno,Materno,Remitente,Origen,"
                                "Destino,Obs,Tel\r\n"
                                "ENVIOS DEL NORTE (DEMOSTRACION),DEMO-0001,,USD,300,MARTA,ROBLES,LUNA,PEDRO ROBLES,"
                                "LOS ANGELES,GUADALAJARA,,3311223344\r\n"
                                "ENVIOS DEL NORTE (DEMOSTRACION),DEMO-0002,,USD,450,JORGE,CASTRO,VEGA,ANA CASTRO,"
                                "CHICAGO,ZAPOPAN,,3322334455\r\n"
                                "ENVIOS DEL NORTE (DEMOSTRACION),DEMO-0003,,MN,2500,MARTA,ROBLES,LUNA,PEDRO ROBLES,"
                                "LOS ANGELES,GUADALAJARA,,3311223344\r\n"));
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Taken once, so the reading, the registration date and the registration time agree even if
    // midnight passes in between.
    const QDateTime ahora = QDateTime::currentDateTime();
    const auto lectura = ImportaOrdenes::LeeTavrin(f.readAll(), ahora.date());
    f.close();
    // Removed once its bytes are parsed and before the result is judged, so a rejected file does
    // not stay in the folder either.
    QFile::remove(archivo);
    if (!lectura.rechazo.isEmpty() || lectura.renglones.size() != 3) {
        std::printf("  aviso: %s\n", qPrintable(lectura.rechazo));
        return false;
    }
    try {
        // Anything other than 0 from Agrega ends the step before registration.
        if (ImportaOrdenes::Agrega(dm, lectura.renglones) != 0)
            return false;
        const auto r = ImportaOrdenes::Registra(dm, ImportaOrdenes::FechaRegistro(dm, ahora.date()),
                                                ImportaOrdenes::Registro::Csv, QString(), ahora);
        std::printf("  aviso: %s\n", qPrintable(QString(ImportaOrdenes::TextoResumen(r)).replace(u'\r', u' ')));
        return r.generadas == 3;
    } catch (const db::DbError &e) {
        std::printf("  aviso: %s\n", qPrintable(e.message()));
        return false;
    }
}

bool preferencias()
{
    // A dollar cheque is the document the exchange offers first, at a 2% commission; the cashier
    // may see the reports and the day's position (one of those that show income), so his whole day
    // can be tried.
    TfrmPrefer w;
    w.PreparaVentana(0);
    w.show();
    w.chRepsVerCajero->setChecked(true);
    w.chRepsVerCajUts->setEnabled(true);
    w.chRepsVerCajUts->setChecked(true);
    // Depends on divisas() having added the cheque currency, 101; without it the step ends before
    // any preference is saved.
    if (!eligeDato(w.cbDivisaDoctoDefault, kChequeDolares))
        return false;
    w.edComisCambCheqDefault->setText(QStringLiteral("2"));
    const bool hecho = w.GrabaPreferencias();
    w.close();
    return hecho;
}

} // namespace casademo
