#pragma once
// The data module's routines on a main database of the real structure, with company 1 active
// and a scripted dialog service. Two ways: `DatosMain` makes every table once per suite and
// empties what the routines write before each test; `DataModuleTest` makes only the tables of
// computers, notices, currencies and the few others those routines use, fresh for each test.

#include "common/testing/scripteddialogs.h"
#include "core/correo.h"
#include "core/datamain.h"
#include "core/db/database.h"
#include "dbtest.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace dmtest {

// A mail sender that keeps what it was given; `listo` false plays an unconfigured one.
class CorreoGrabado : public DataMain::EnvioCorreo
{
public:
    bool listo = true;
    QList<DataMain::Correo> enviados;
    bool configurado() const override { return listo; }
    bool envia(const DataMain::Correo &c) override
    {
        enviados << c;
        return true;
    }
};

// An operation row with the values the tests care about; the rest take their defaults.
struct Mov
{
    QString tipo = QStringLiteral("C");
    int folio = 1;
    int divisa = 1;
    double cantidad = 100;
    double cotizacion = 17;
    QDate fecha = QDate(2024, 3, 5);
    QTime hora = QTime(10, 0, 0);
    int numEmp = 1;
    bool cancelado = false;
    bool afectaCaja = true;
    bool sistema = false;
    QString claveEmp = QStringLiteral("CAJ1");
    QString claveCliente = QStringLiteral("10000001");
    QString concepto;
    std::optional<qint64> folCen;
};

class DatosMain : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_creadas = false; }
    void SetUp() override;
    void TearDown() override;

    // Inserts into tMovtos, or into tProces with the close date `proceso`.
    void inserta(const Mov &m, const QString &tabla = QStringLiteral("tMovtos"), const QDate &proceso = {});
    qint64 filas(const QString &tabla, const QString &donde = {}, const QVariantList &params = {});

    db::Database m_db;
    std::unique_ptr<TdmMain> m_dm;
    ScriptedDialogs m_dialogos;
    QTemporaryDir m_carpeta;

private:
    static bool s_creadas;
};

// The definition the program uses for one of the tables above.
db::TableDef tabla(const QString &nombre);

class DataModuleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a row to tCompUsr.
    void registra(const QString &computadora, const QString &clave, int empresa, bool ocupado = false);
    qint64 cuenta(const QString &sql, const QVariantList &params = {});
    // Today's error log, line by line (each failed statement writes two).
    QStringList bitacoraErrores() const;

    QTemporaryDir m_carpeta;
    db::Database m_db;
    std::unique_ptr<TdmMain> m_dm;
    ScriptedDialogs m_dialogos;
    std::unique_ptr<ScopedDialogService> m_servicio;
};

} // namespace dmtest
