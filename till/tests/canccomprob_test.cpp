// Cancelling a voucher or invoice inside the system: the refusals, the reason and who may give
// it, the files moved aside, and the operations of the row's own company freed.

#include "caja_fixture.h"
#include "core/db/datasetmodel.h"
#include "till/canccomprob.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>

using namespace cajatest;

namespace {

// The date in the names of the CFDI files below: a voucher and its files must agree on it to be
// matched.
const QDate kDia(2024, 3, 5);

// Each test builds the window with `preguntas`, whose two callbacks log what was asked in
// `pedidas` and answer from `autorizacion` and `tecleado`. They read those members when called, so
// a test may change an answer after SetUp.
class CancComprobTest : public CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Level 1 is the supervisor: by default he is asked for a typed reason and not for an
        // authorization.
        dm->NivelEmpActual = 1;
        inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 3}, {"Empresa", "SUCURSAL TRES"}});
        preguntas.autoriza = [this](const QString &motivo, bool pideMotivo) {
            // The suffix "+motivo" records that the authorization also had to bring a reason.
            pedidas << motivo + (pideMotivo ? "+motivo" : "");
            return autorizacion;
        };
        preguntas.capturaTexto = [this](const QString &titulo, const QString &, const QString &) {
            pedidas << titulo;
            return tecleado;
        };
    }

    void comprobante(int emp, const QString &tipo, int folio, const QDate &fecha = kDia)
    {
        // Just an invoice "F" carries tax here: 100.00 with 16.00; the other types get 0.
        inserta(QStringLiteral("tFacturas"), {{"NumEmp", emp},
                                              {"Tipo", tipo},
                                              {"Folio", folio},
                                              {"Fecha", fecha},
                                              {"ClaveCliente", "10000000"},
                                              {"SubTotal", 100.0},
                                              {"Impuesto", tipo == "F" ? 16.0 : 0.0},
                                              {"Impreso", true},
                                              {"Procesado", false}});
    }
    // An operation covered by a voucher.
    void cubierta(int emp, const QString &tipo, int folio, int folioComprob, const QString &tipoComprob)
    {
        registra({{"NumEmp", emp},
                  {"Tipo", tipo},
                  {"Folio", folio},
                  {"TipoComprob", tipoComprob},
                  {"FolioComprob", folioComprob}});
    }
    // The voucher an operation is tied to, as "type/folio". A freed operation reads "/0", because
    // a NULL folio converts to 0; an operation that is not found gives an empty text instead.
    QString marca(int emp, const QString &tipo, int folio)
    {
        QString r;
        dm->dbMain().forEach(QStringLiteral("SELECT TipoComprob, FolioComprob FROM tMovtos WHERE NumEmp = ? AND "
                                            "Tipo = ? AND Folio = ?"),
                             {emp, tipo, folio}, [&](const QSqlQuery &q) {
                                 r = q.value(0).toString() + u'/' + QString::number(q.value(1).toInt());
                             });
        return r;
    }
    // Printed, cancelled and reason joined by bars: "1|0|" while active, "1|1|reason" once
    // cancelled. The cancelled flag is thus the character at position 2, which the last test picks
    // out.
    QString registro(int emp, const QString &tipo, int folio)
    {
        QString r;
        dm->dbMain().forEach(QStringLiteral("SELECT Impreso, Cancelado, MotCancel FROM tFacturas WHERE NumEmp = ? "
                                            "AND Tipo = ? AND Folio = ?"),
                             {emp, tipo, folio}, [&](const QSqlQuery &q) {
                                 r = QStringLiteral("%1|%2|%3")
                                         .arg(q.value(0).toInt())
                                         .arg(q.value(1).toInt())
                                         .arg(q.value(2).toString());
                             });
        return r;
    }
    // The window on the row `emp`/`tipo`/`folio`, and the cancellation pressed.
    void cancela(TfrmCancComprob &w, int emp, const QString &tipo, int folio)
    {
        auto *modelo = static_cast<db::DatasetModel *>(w.grdFacturas->model());
        // The row is found by its full key, company included, since two companies may use the same
        // type and folio. A row not listed gives -1, and the assertion then returns before
        // anything is pressed.
        const int fila = modelo->rowForKey({emp, tipo, folio});
        ASSERT_GE(fila, 0);
        w.grdFacturas->setCurrentIndex(modelo->index(fila, 0));
        w.btCancelarClick();
    }
    void archivo(const QString &nombre)
    {
        QFile f(dm->RutaArchivosCFDI + u'/' + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Moved means present in "Cancelados" and gone from the folder itself; a mere copy would not
    // pass.
    bool cancelado(const QString &nombre) const
    {
        return QFile::exists(dm->RutaArchivosCFDI + QStringLiteral("/Cancelados/") + nombre) &&
               !QFile::exists(dm->RutaArchivosCFDI + u'/' + nombre);
    }

    PreguntasCaja preguntas;
    QStringList pedidas;
    Autorizacion autorizacion;
    // Longer than 40 characters on purpose, so that the cut of the stored reason shows.
    std::optional<QString> tecleado = QStringLiteral("Error en el receptor de la operación del día de hoy");
};

// Company 3's voucher C-17, cancelled while company 1 is active, moves company 3's files and
// frees company 3's operations only; the row shows "CANCELADO" with the reason cut to 40.
TEST_F(CancComprobTest, CancelaConLaEmpresaDelRegistro)
{
    // With this preference on, the PDF is expected to move along with the XML; the next test
    // leaves it alone and finds the PDF still in place.
    dm->Pref.CFDIUsarPAC = 1;
    comprobante(3, "C", 17);
    // Both companies own an operation C-5 tied to a voucher C-17, so an update that left out the
    // company would free the wrong one too.
    cubierta(3, "C", 5, 17, "C");
    cubierta(1, "C", 5, 17, "C");
    archivo("CFDI_S3-C_17_Ops_2024-03-05.xml");
    archivo("CFDI_S3-C_17_Ops_2024-03-05.pdf");
    archivo("CFDI_S1-C_17_Ops_2024-03-05.xml");

    TfrmCancComprob w(nullptr, preguntas);
    cancela(w, 3, "C", 17);
    EXPECT_EQ(pedidas, QStringList{"Registrar Motivo"});
    EXPECT_EQ(marca(3, "C", 5), "/0");
    EXPECT_EQ(marca(1, "C", 5), "C/17");
    EXPECT_EQ(registro(3, "C", 17), "1|1|" + tecleado->left(40));
    EXPECT_TRUE(cancelado("CFDI_S3-C_17_Ops_2024-03-05.xml"));
    EXPECT_TRUE(cancelado("CFDI_S3-C_17_Ops_2024-03-05.pdf"));
    EXPECT_TRUE(QFile::exists(dm->RutaArchivosCFDI + "/CFDI_S1-C_17_Ops_2024-03-05.xml"));
    EXPECT_EQ(dialogos.mensajes().last(),
              "Se canceló correctamente el CFDI de\rde Compra de Divisas.\r\rLos archivos se movieron a la carpeta de "
              "Cancelados.\r\rSe recomienda obtener el Acuse de la Cancelación\rdirectamente en su Portal del SAT.");
    EXPECT_EQ(w.pnStatus->text(), "CANCELADO");

    // The same window, still on the row: the second press must see the state just saved and
    // refuse.
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(), "El Comprobante No. 17\rde Compra de Divisas\rya está Cancelado.");
}

// Without stamping only the XML moves; an invoice "F" has no files, and its entries become
// pending again all the same.
TEST_F(CancComprobTest, ArchivosSegunElTipo)
{
    comprobante(1, "V", 4);
    archivo("CFDI_S1-V_4_Ops_2024-03-05.xml");
    archivo("CFDI_S1-V_4_Ops_2024-03-05.pdf");
    comprobante(1, "F", 9);
    // An entry "I" tied to invoice F-9. No file was created for that invoice, so the message
    // reports that none could be moved, yet the tie must be cleared to "/0".
    registra({{"Tipo", "I"}, {"Folio", 30}, {"TipoComprob", "F"}, {"FolioComprob", 9}});

    TfrmCancComprob w(nullptr, preguntas);
    cancela(w, 1, "V", 4);
    EXPECT_TRUE(cancelado("CFDI_S1-V_4_Ops_2024-03-05.xml"));
    EXPECT_TRUE(QFile::exists(dm->RutaArchivosCFDI + "/CFDI_S1-V_4_Ops_2024-03-05.pdf"));
    EXPECT_TRUE(dialogos.mensajes().last().endsWith(
        "Los archivos se movieron a la carpeta de Cancelados.\r\rEsta función solo \"Liberó\" los Recibos.\r\r"
        "Recuerde Cancelar el CFDI directamente\ren su Portal del SAT."));

    cancela(w, 1, "F", 9);
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(
        "Se canceló correctamente el CFDI de\rde Factura.\r\rLos archivos no se pudieron mover a la carpeta de "
        "Cancelados."));
    EXPECT_EQ(marca(1, "I", 30), "/0");
}

// Who may cancel: a closed day never; a cashier only with a supervisor's authorization, not
// his own key nor another cashier's; a supervisor types the reason unless the house asks him
// for an authorization too.
TEST_F(CancComprobTest, QuienPuedeCancelar)
{
    // The active company has no close at all, so the refusal of the first case can come only from
    // company 3's own last close, 1 March, the very day of its voucher C-1.
    dm->FechaUltCierre = QDate();
    comprobante(3, "C", 1, QDate(2024, 3, 1));
    dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET UltCierre = ? WHERE NumEmp = 3"), {"2024-03-01"});
    const QString cajero = "Las Personas con Nivel Cajero\rrequieren Autorización para Cancelar Operaciones.";
    struct Caso
    {
        const char *nombre;
        int nivel;
        int autorResCanc;
        Autorizacion autorizacion;
        QString folioYTipo; // the row tried
        QString mensaje;    // the last message; empty when it was cancelled
    };
    // The order matters: the refused cases 2 to 4 share voucher C-2 with the last one, which
    // really cancels it. The third case has a sufficient level, 1, but the key CAJ1 of the current
    // cashier, so the key alone must refuse it.
    const QList<Caso> casos = {
        {"día cerrado de su empresa",
         0,
         0,
         {},
         "3C1",
         "No es posible Cancelar un Comprobante que\rpertenecen a un día ya cerrado."},
        {"cajero con otro cajero",
         2,
         0,
         {true, 2, "CAJ2", "motivo", "OTRO"},
         "1C2",
         "Aviso de Control Interno\r\r" + cajero},
        {"cajero con su propia clave",
         2,
         0,
         {true, 1, "CAJ1", "motivo", "YO"},
         "1C2",
         "Aviso de Control Interno\r\r" + cajero},
        {"responsable con autorización pedida",
         1,
         1,
         {},
         "1C2",
         "Aviso de Control Interno\r\rEl sistema está configurado para requerir\rAutorización para Cancelar "
         "Operaciones\ra las Personas con Nivel Responsable."},
        {"cajero con un supervisor", 2, 0, {true, 1, "SUP1", "lo pidió el cliente", "SUPER"}, "1C2", {}},
    };
    comprobante(1, "C", 2);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        dm->NivelEmpActual = c.nivel;
        dm->Pref.AutorResCanc = c.autorResCanc;
        autorizacion = c.autorizacion;
        TfrmCancComprob w(nullptr, preguntas);
        // "3C1" splits into company 3, type "C" and folio 1; this works for companies of one digit
        // and types of one letter.
        const int emp = c.folioYTipo.left(1).toInt();
        cancela(w, emp, c.folioYTipo.mid(1, 1), c.folioYTipo.mid(2).toInt());
        if (c.mensaje.isEmpty()) {
            // The reason comes with the supervisor's authorization, so the stored text is his and
            // no second text is asked for.
            EXPECT_EQ(registro(1, "C", 2), "1|1|lo pidió el cliente");
            EXPECT_EQ(pedidas.last(), "Cancelar una Operación.+motivo");
        } else {
            EXPECT_EQ(dialogos.mensajes().last(), c.mensaje);
            EXPECT_EQ(registro(emp, c.folioYTipo.mid(1, 1), c.folioYTipo.mid(2).toInt()).mid(2, 1), "0");
        }
    }
}

} // namespace
