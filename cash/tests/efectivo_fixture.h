#pragma once
// The cash windows' tests: the till's fixture (company 1 with its address, the scripted
// dialog service) with the company's dates set (operations from Friday 1 March 2024, closed up
// to Monday 4 March, so the business date is Tuesday 5 March; Sundays are not worked), the
// people of the till, and answers of the authorization, reason and breakdown dialogs that a
// test sets beforehand.

#include "cash/peticiones.h"
#include "till/tests/caja_fixture.h"

#include <QComboBox>
#include <QDate>
#include <optional>

namespace efectivotest {

inline const QDate kInicio{2024, 3, 1};
inline const QDate kCierre{2024, 3, 4};
inline const QDate kOperacion{2024, 3, 5};
// A concept of the house's own, not one of the system's.
inline const QString kConceptoCaja = QStringLiteral("20001");

class EfectivoTest : public cajatest::CajaTest
{
protected:
    void SetUp() override;

    // The company's close dates; an invalid `ultCierre` leaves it never closed.
    void fechas(const QDate &inicio, const QDate &ultCierre);
    void persona(const QString &clave, const QString &nombre, int nivel);
    // A stock batch of currency `divisa`: an open purchase of `cantidad` at `cotizacion`.
    void compra(int folio, int divisa, double cantidad, double cotizacion, const QDate &fecha, const QTime &hora);
    // The item of `combo` whose data is `valor`; false when the list lacks it.
    static bool elige(QComboBox *combo, const QVariant &valor);

    // The dialogs' scripted answers and what they were asked.
    Peticiones::Preguntas preguntas();
    struct Autorizacion
    {
        bool dada = false;
        int nivel = -1;
        QString motivo;
    };
    std::optional<Autorizacion> autorizacion; // empty: the test does not expect the dialog
    std::optional<QString> motivoTecleado;    // empty: the text prompt is cancelled
    double totalDesglose = 0;
    QStringList preguntado; // "autoriza:<motivo>", "motivo", "desglose"
};

} // namespace efectivotest
