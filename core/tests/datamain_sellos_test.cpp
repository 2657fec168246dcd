#include "common/inifile.h"
#include "core/correo.h"
#include "core/db/transaction.h"
#include "core/sello.h"
#include "datamaintest.h"
#include "lecturas.h"

#include <QDir>

using namespace dmtest;

class Sellos : public DatosMain
{
protected:
    void ckSeFe(const QString &valor)
    {
        TIniFile(QDir(m_carpeta.path()).filePath(QStringLiteral("Pravedb.zel")))
            .WriteString(QStringLiteral("Control"), QStringLiteral("CkSeFe"), valor);
    }
    // A purchase or sale saved as the tills save it: sealed.
    Mov sellada(const QString &tipo, int folio, const QDate &fecha = QDate(2024, 3, 5))
    {
        Mov m;
        m.tipo = tipo;
        m.folio = folio;
        m.fecha = fecha;
        m.cantidad = 250.5;
        m.cotizacion = 17.35;
        m.hora = QTime(11, 5, 9);
        m.folCen = m_dm->CalculaSello(m.folio, m.claveCliente, m.cantidad, m.cotizacion, m.fecha, m.hora);
        inserta(m);
        return m;
    }
    void cambia(int folio, const QString &columna, const QVariant &valor)
    {
        m_db.exec(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                .arg(m_db.dialect().quote("tMovtos"), m_db.dialect().quote(columna), m_db.dialect().quote("Folio")),
            {valor, folio});
    }
};

TEST_F(Sellos, FechaDeInicioDeLaRevision)
{
    sellada(QStringLiteral("C"), 1);
    cambia(1, QStringLiteral("Cantidad"), 999.0);
    int folio = 0;
    QString tipo = QStringLiteral("x");
    EXPECT_TRUE(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 5))); // no CkSeFe: nothing checked
    EXPECT_EQ(folio, -1);
    EXPECT_TRUE(tipo.isEmpty());
    ckSeFe(QStringLiteral("05/03/2024"));
    EXPECT_TRUE(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 5))); // the day itself is not checked
    ckSeFe(QStringLiteral("04/03/2024"));
    EXPECT_FALSE(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 5)));
    EXPECT_EQ(folio, 1);
    EXPECT_EQ(tipo, QStringLiteral("C"));
    ckSeFe(QStringLiteral("no es fecha")); // unreadable: checked rather than let through
    EXPECT_FALSE(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 5)));
}

// Each sealed column changed outside the program makes the day fail on that row; other
// columns, cancelled rows and other days do not.
TEST_F(Sellos, CambiosFueraDelPrograma)
{
    ckSeFe(QStringLiteral("01/01/2024"));
    struct Caso
    {
        const char *columna;
        QVariant valor;
        bool falla;
    } casos[] = {
        {"Cantidad", 250.51, true},
        {"Cotizacion", 17.36, true},
        {"Hora", QStringLiteral("11:05:10"), true},
        {"ClaveCliente", QStringLiteral("10000002"), true},
        {"Folio", 77, true},
        {"FolCen", QVariant(), true},
        {"Concepto", QStringLiteral("otro concepto"), false},
        {"Observaciones", QStringLiteral("nota"), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.columna);
        m_db.exec(QStringLiteral("DELETE FROM ") + m_db.dialect().quote("tMovtos"));
        sellada(QStringLiteral("C"), 1);
        sellada(QStringLiteral("V"), 2);
        sellada(QStringLiteral("C"), 3);
        cambia(2, QString::fromLatin1(c.columna), c.valor);
        int folio = 0;
        QString tipo;
        EXPECT_EQ(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 5)), !c.falla);
        if (c.falla) {
            EXPECT_EQ(folio, QString::fromLatin1(c.columna) == QLatin1String("Folio") ? 77 : 2);
            EXPECT_EQ(tipo, QStringLiteral("V"));
        }
    }

    m_db.exec(QStringLiteral("DELETE FROM ") + m_db.dialect().quote("tMovtos"));
    sellada(QStringLiteral("C"), 1);
    sellada(QStringLiteral("V"), 2, QDate(2024, 3, 6));
    sellada(QStringLiteral("C"), 3);
    cambia(2, QStringLiteral("Cantidad"), 1.0); // another day
    cambia(3, QStringLiteral("Cantidad"), 1.0);
    cambia(3, QStringLiteral("Cancelado"), 1); // cancelled
    int folio = 0;
    QString tipo;
    EXPECT_TRUE(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 5)));
    EXPECT_FALSE(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 6)));
    // Fecha itself is sealed: the row moved to another day no longer matches there.
    cambia(1, QStringLiteral("Fecha"), QStringLiteral("2024-03-06"));
    EXPECT_FALSE(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 6)));
}

// The day checked is the active company's: another company's rows, sealed or not, are
// that company's day close to judge.
TEST_F(Sellos, SoloLaEmpresaActiva)
{
    ckSeFe(QStringLiteral("01/01/2024"));
    sellada(QStringLiteral("C"), 1);
    Mov otra;
    otra.numEmp = 2;
    otra.folio = 5;
    otra.folCen = 12345; // not its seal
    inserta(otra);
    // Other days of both companies, so that the day's rows are few among many.
    {
        db::Transaction tx(m_db);
        for (int i = 0; i < 3000; ++i)
            m_db.exec(QStringLiteral("INSERT INTO tMovtos (NumEmp, Tipo, Folio, NumeroDivisa, Cantidad, Cotizacion, "
                                     "Fecha, Hora, Cancelado) VALUES (?, ?, ?, 1, 1, 1, ?, ?, ?)"),
                      {1 + i % 2, i % 3 ? QStringLiteral("C") : QStringLiteral("V"), 100 + i,
                       QDate(2023, 1, 1).addDays(i / 10), QTime(10, 0), false});
        tx.commit();
        m_db.exec(QStringLiteral("ANALYZE"));
    }
    int folio = 0;
    QString tipo;
    dbtest::Lecturas lecturas(m_db);
    EXPECT_TRUE(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 5)));
    EXPECT_TRUE(lecturas.leyoIndice(QStringLiteral("tMovtos"), QStringLiteral("CalculaKey")))
        << lecturas.detalle().toStdString();
    m_dm->EmpresaActiva = 2;
    EXPECT_FALSE(m_dm->VerificaSellos(folio, tipo, QDate(2024, 3, 5)));
    EXPECT_EQ(folio, 5);
    m_dm->EmpresaActiva = 1;
}

// The code goes to the compliance officer only when the mail is set up and the company
// has an officer's address; it is returned in every case.
TEST_F(Sellos, CodigoDeAutorizacionPorCorreo)
{
    CorreoGrabado correo;
    DataMain::instalaEnvioCorreo(&correo);
    QString codigo;
    m_dm->EnviaCodigoAutorizacion(QStringLiteral("Venta mayor al límite"), codigo);
    ASSERT_EQ(codigo.size(), DataMain::LargoCodigo);
    ASSERT_EQ(correo.enviados.size(), 1);
    const DataMain::Correo &c = correo.enviados.at(0);
    EXPECT_EQ(c.titulo, QStringLiteral("Enviando Mail con Código para Autorización."));
    EXPECT_EQ(c.destinatario, QStringLiteral("oficial@casa.example"));
    EXPECT_EQ(c.asunto, QStringLiteral("Tavrin - Codigo de Autorizacion de Operacion"));
    ASSERT_EQ(c.cuerpo.size(), 14);
    EXPECT_EQ(c.cuerpo.at(1), QStringLiteral("No. de Sucursal: 1;"));
    EXPECT_EQ(c.cuerpo.at(3), QStringLiteral("Motivo: Venta mayor al límite"));
    EXPECT_TRUE(c.cuerpo.at(5).startsWith(QStringLiteral("Fecha: ")));
    EXPECT_EQ(c.cuerpo.at(11), QStringLiteral("proporcione al Empleado el siguiente Código: ") + codigo);

    QString otro;
    correo.listo = false;
    m_dm->EnviaCodigoAutorizacion(QStringLiteral("x"), otro);
    EXPECT_EQ(correo.enviados.size(), 1);
    EXPECT_NE(otro, codigo); // a fresh code every time
    correo.listo = true;
    m_db.exec(QStringLiteral("UPDATE %1 SET %2 = ?")
                  .arg(m_db.dialect().quote("tEmpresa"), m_db.dialect().quote("eMailOficial")),
              {QString()});
    m_dm->EnviaCodigoAutorizacion(QStringLiteral("x"), otro);
    EXPECT_EQ(otro.size(), DataMain::LargoCodigo);
    EXPECT_EQ(correo.enviados.size(), 1);
    DataMain::instalaEnvioCorreo(nullptr);
    m_dm->EnviaCodigoAutorizacion(QStringLiteral("x"), otro);
    EXPECT_EQ(otro.size(), DataMain::LargoCodigo);
}
