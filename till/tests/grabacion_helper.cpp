// A second till for the save's crash test:
//   till_grabacion_helper <connection arguments...>
// saves a purchase of customer 00000042 with one alert row and, inside the save's transaction
// after the operation row and the profile, prints "LISTO" and waits to be killed.
#include "compliance/servicioscumplimiento.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/schema/esquema.h"
#include "core/tests/dbtest.h"
#include "till/grabaoperacion.h"

#include <QApplication>
#include <QThread>
#include <cstdio>

// Opens the database given by the arguments, fills a new purchase row and hands it to Graba, which
// saves it through the callback in renglon. The hook in trasRenglon then holds the save open for
// good, so the process is not expected to end by itself: exit code 1 means an exception, and 3
// means that Graba returned.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is built, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int next = 1;
    try {
        const db::Database db = db::Database::open(db::names::Main, dbtest::specFromArguments(app.arguments(), next));
        TdmMain dm;
        dm.EmpresaActiva = 1;
        dm.ClaveEmpActual = QStringLiteral("CAJ1");
        ServiciosCumplimiento pld;
        ServiciosPLD::instala(&pld);
        db::Dataset ds(db, esquema::tabla(QStringLiteral("tMovtos")));
        // No row is meant to match folio -1, so the dataset opens empty and only serves to append.
        ds.setFilter(db::Field("Folio") == -1);
        ds.open();
        ds.append();
        const QVariantMap valores{{"NumEmp", 1},          {"Tipo", "C"},       {"NumeroDivisa", 1},
                                  {"Fecha", QDate(2024, 3, 11)}, {"Cantidad", 8000.0}, {"Cotizacion", 17.5},
                                  {"ImporteCaptura", 140000.0},  {"ClaveEmp", "CAJ1"}, {"ClaveCliente", "00000042"}};
        for (auto i = valores.begin(); i != valores.end(); ++i)
            ds.setValue(i.key(), i.value());
        DatosGrabacion datos;
        datos.claveCliente = QStringLiteral("00000042");
        datos.fecha = QDate(2024, 3, 11);
        // The 8000 dollars are above the limit of 7500 set below, in keeping with the alert row.
        datos.usd = 8000;
        datos.cotizOficial = 17;
        datos.limRelevant = 7500;
        datos.alertas = {AlertaDeOperacion::fila(QStringLiteral("R"), 1, false, QStringLiteral("RELEVANTE"))};
        GrabaOperacion::trasRenglon = [] {
            std::printf("LISTO\n");
            // Output to a pipe is buffered, so without the flush the waiting test would not see
            // the word.
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        };
        const GrabaOperacion::Renglon renglon{ds, [&ds] { ds.post(); }, {}, [](const QVariantMap &) {}};
        GrabaOperacion::Graba(dm, TextosOperacion::compra(), renglon, datos);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 3;
}
