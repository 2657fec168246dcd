#pragma once
// The catalogue windows' tests: a data module started on a fresh data folder (the real
// schema and seeds), a logged-in administrator, the scripted dialog service, and helpers to
// add rows that other records hold and to read back the journal and the listings.

#include "core/tests/datamain_fixture.h"

#include <QStringList>
#include <QVariantMap>

namespace cattest {

class CatalogoTest : public dmtest::DataMainArrancadoTest
{
public:
    // The text of a PDF (pdftotext), empty when it cannot be read.
    static QString textoPdf(const QString &archivo);

protected:
    void SetUp() override;

    // Inserts a row into a table of the main database; required columns not given take a
    // value of their type.
    void inserta(const QString &tabla, const QVariantMap &valores);
    qint64 cuenta(const QString &tabla, const QString &donde = {}, const QVariantList &params = {});
    // Today's journal lines.
    QStringList bitacora() const;
    // Places a layout of the program's reports in the data folder, where the main report
    // component reads its templates.
    void copiaFormato(const QString &nombre);
};

} // namespace cattest
