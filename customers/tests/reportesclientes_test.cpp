// The customer reports on a main database of the real structure, on SQLite and on PostgreSQL:
// each layout renders to PDF with its rows, the related-persons kinds 1 to 4 offer companies
// only, the files report carries the current VencExp, the large-amount list takes exactly
// 100,000 dollars, and the customer file prints through the related-persons window.

#include "common/inifile.h"
#include "customers/opscltesgdes.h"
#include "customers/reportesclientes.h"
#include "customers/rptexp.h"
#include "customers/rptusrrelacionados.h"
#include "customers/rptvencid.h"
#include "customers/tests/subregistrosfixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>

namespace {

// Seeds a small set of customers, relations, identifications and monthly amounts before each test,
// so that the reports have rows to show and rows to leave out. The temporary folder holds both the
// copied templates and the PDFs printed from them.
class Reportes : public subregtest::Subregistros
{
protected:
    QStringList tablasExtra() const override
    {
        return {"tRelCltes", "tRelCltesPers", "tPersonas", "tSocios", "tEstrucCorp", "tRelTipos", "tPerfilCltes"};
    }
    // GoogleTest builds a new fixture object for each test, so the flag is static to keep its
    // value between tests; the reference lets the caller change it.
    bool &creadas() override { return s_propias; }
    static inline bool s_propias = false;

    void SetUp() override
    {
        Subregistros::SetUp();
        // A skip or fatal failure in the base SetUp() ends that function but not this one; without
        // the return, the statements below would run on a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Emptied before the inserts, so that the fixed keys below meet no older row and the row
        // counts in the tests depend on this data.
        for (const QString &t : tablasExtra() + QStringList{"tCliente", "tIdentificaciones", "tSector", "tTiposId"})
            m_db.exec(QStringLiteral("DELETE FROM ") + t);
        m_db.exec("INSERT INTO tRelTipos (IdRelTipo, Descripcion) VALUES (2, 'Socio'), (4, 'Estructura Corporativa')");
        // The booleans are bound because PostgreSQL does not take 0 or 1 as a literal for a
        // boolean column. Sector 2002 has PermiteVtasGde true, which keeps its customers out of
        // the large-amount list.
        m_db.exec("INSERT INTO tSector (ClaveSector, Sector, PermiteVtasGde) VALUES ('2001', 'COMERCIO', ?), ('2002', "
                  "'PROVEEDOR', ?)",
                  {false, true});
        m_db.exec("INSERT INTO tTiposId (ClaveId, TipoId) VALUES ('101', 'Credencial para Votar')");
        cliente("10000000", "PUBLICO EN GENERAL", "", "");
        cliente("10000001", "JUAN", "PEREZ", "LOPEZ");
        cliente("10000002", "ANA", "RUIZ", "DIAZ");
        cliente("10000003", "COMERCIAL DEL NORTE S.A.", "", "", true);
        m_db.exec("UPDATE tCliente SET ClaveSector = '2002' WHERE ClaveCliente = '10000002'");
        // The bound pairs are PR and Eliminado. The row from JUAN to ANA has PR false and is what
        // kind 0 shows; the company's rows have PR true, and the one to JUAN gives kind 4 its real
        // owner.
        m_db.exec("INSERT INTO tRelCltes (NumEmp, ClaveCliente, NumEmpRel, ClaveClienteRel, PR, Eliminado) VALUES "
                  "(1, '10000001', 1, '10000002', ?, ?), (1, '10000003', 1, '10000001', ?, ?), (1, '10000003', 1, "
                  "'10000003', ?, ?)",
                  {false, false, true, false, true, false});
        // RETURNING hands back the generated key in the same statement on both engines. This one
        // person serves as partner and as post holder.
        const int socio = int(
            m_db.scalar("INSERT INTO tPersonas (NumEmp, Nombre, ApellidoPaterno) VALUES (1, 'SOCIO', 'UNO') RETURNING "
                        "IdPersona")
                .toLongLong());
        const int idSocio =
            int(m_db.scalar("INSERT INTO tSocios (NumEmp, IdPersona, Porcentaje, Capital) VALUES (1, ?, "
                            "60, 150000) RETURNING IdSocio",
                            {socio})
                    .toLongLong());
        const int idCargo = int(m_db.scalar("INSERT INTO tEstrucCorp (NumEmp, IdPersona, Cargo) VALUES (1, ?, "
                                            "'DIRECTOR GENERAL') RETURNING idEstrucCorp",
                                            {socio})
                                    .toLongLong());
        // IdIdRelacion holds the key of a different table according to IdRelTipo: tSocios.IdSocio
        // for 2, tEstrucCorp.idEstrucCorp for 4.
        m_db.exec("INSERT INTO tRelCltesPers (NumEmp, ClaveCliente, IdPersonaRel, IdIdRelacion, IdRelTipo, Eliminado) "
                  "VALUES (1, '10000003', ?, ?, 2, ?), (1, '10000003', ?, ?, 4, ?)",
                  {socio, idSocio, false, socio, idCargo, false});
        // Seen from 1 March 2024, IFE123 ran out on 31 January and is listed as VENCIDA; IFE456
        // has no expiry date and appears in the full list but not among the expired.
        m_db.exec("INSERT INTO tIdentificaciones (NumEmp, ClaveCliente, ClaveId, Ident, FecVencId, Eliminado) VALUES "
                  "(1, '10000001', '101', 'IFE123', '2024-01-31', ?), (1, '10000002', '101', 'IFE456', NULL, ?)",
                  {false, false});
        // The amounts sit around the limit: 100,000.00 is listed, 99,999.99 is one cent short, and
        // 250,000 is over it but belongs to a customer in the excluded sector.
        for (const auto &[clave, monto] :
             {std::pair{"10000001", 100000.0}, std::pair{"10000002", 250000.0}, std::pair{"10000003", 99999.99}})
            m_db.exec("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, NumOps, MontoAcEqDll, MontoAcumMN, "
                      "EsInicial) VALUES (1, ?, '2024-03-31', 4, ?, ?, ?)",
                      {clave, monto, monto * 17, false});
        // QFile::copy() does not overwrite, and the assertion stops the set-up at the first
        // template that cannot be copied, naming it.
        m_dm.RutaBaseDatos = m_carpeta.path();
        for (const char *f : {"UsrRelUsr.rpt", "UsrRelPer.rpt", "Soc.rpt", "EstrucCorp.rpt", "DetentCont.rpt",
                              "Ident.rpt", "VencIdent.rpt", "expdte.rpt", "OpsMayores.Rpt"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/") + f, m_carpeta.filePath(f))) << f;
    }
    void cliente(const QString &clave, const QString &nombre, const QString &paterno, const QString &materno,
                 bool moral = false)
    {
        m_db.exec(
            "INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
            "ClaveSector, Ident, FechaAlta, FecActExp, ClaveNacion, ClaveRiesgo) VALUES (1, ?, ?, ?, ?, ?, '2001', ?, "
            "'2020-05-04', "
            "'2023-05-04', '100', '100')",
            {clave, nombre, paterno, materno, moral, "ID" + clave});
    }
    QString pdf(const QString &ruta)
    {
        // Needs pdftotext on the path. The final dash sends the text to standard output; if the
        // program is absent, the wait fails and the text comes back empty.
        QProcess p;
        p.start("pdftotext", {"-layout", ruta, "-"});
        EXPECT_TRUE(p.waitForFinished(20000));
        // A PDF may join f and i into the single character U+FB01; it is split again so that words
        // such as Identificaciones can be found.
        return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xFB01), "fi");
    }
    QString imprime(const ReportesClientes::Reporte &r)
    {
        const QString ruta = m_carpeta.filePath(r.plantilla + ".pdf");
        // The file is named after the template, so a second print of the same report uses the same
        // path. Removing the old PDF keeps its text from passing for the new one.
        QFile::remove(ruta);
        EXPECT_TRUE(ReportesClientes::Imprime(r, "CAMBIOS PRUEBA", ruta)) << r.plantilla.toStdString();
        return pdf(ruta);
    }
};

TEST_F(Reportes, CadaFormatoSeImprimeConSusFilas)
{
    // The absent texts tell similar layouts apart: kind 4 must not carry the Usuario Asociado
    // heading of kind 0, and kind 3 must not show the capital that the same person has as a
    // partner.
    const struct
    {
        ReportesClientes::Reporte reporte;
        QStringList contiene, noContiene;
    } casos[] = {
        {ReportesClientes::Relacionados(m_dm, 0, ""),
         {"Usuarios Relacionados", "Usuario Asociado", "ANA RUIZ DIAZ"},
         {}},
        {ReportesClientes::Relacionados(m_dm, 1, ""),
         {"Personas Relacionadas", "SOCIO UNO", "Estructura Corporativa"},
         {"JUAN PEREZ"}},
        {ReportesClientes::Relacionados(m_dm, 2, "10000003"),
         {"Socios de la Persona Moral", "60.00", "150,000.00"},
         {}},
        {ReportesClientes::Relacionados(m_dm, 3, ""), {"DIRECTOR GENERAL"}, {"150,000.00"}},
        {ReportesClientes::Relacionados(m_dm, 4, ""),
         {"PROPIETARIOS REALES", "Propietario Real", "JUAN PEREZ LOPEZ"},
         {"Usuario Asociado"}},
        {ReportesClientes::Identificaciones(m_dm, true, "", QDate(2024, 3, 1)),
         {"Identificaciones", "IFE123", "IFE456"},
         {}},
        {ReportesClientes::Identificaciones(m_dm, false, "", QDate(2024, 3, 1)),
         {"Vencimiento de Identificaciones", "IFE123", "31/01/2024", "VENCIDA"},
         {"IFE456"}},
        {ReportesClientes::Expedientes(m_dm, "10000002"), {"Expedientes", "ANA RUIZ DIAZ", "04/05/2023"}, {"JUAN"}},
        {ReportesClientes::OpsMayores(m_dm, QDate(2024, 3, 31), false),
         {"USUARIOS QUE ACUMULARON POR LO MENOS 100,000.00 DLLS EN MARZO DE 2024", "JUAN PEREZ LOPEZ", "100,000.00"},
         {"ANA RUIZ", "COMERCIAL DEL NORTE"}},
    };
    for (const auto &c : casos) {
        const QString texto = imprime(c.reporte);
        for (const QString &s : c.contiene)
            EXPECT_TRUE(texto.contains(s)) << c.reporte.plantilla.toStdString() << ": " << s.toStdString() << "\n"
                                           << texto.toStdString();
        for (const QString &s : c.noContiene)
            EXPECT_FALSE(texto.contains(s)) << c.reporte.plantilla.toStdString() << ": " << s.toStdString();
        EXPECT_FALSE(texto.contains("PUBLICO EN GENERAL")) << c.reporte.plantilla.toStdString();
    }
}

TEST_F(Reportes, ElReporteDeExpedientesLlevaElVencExpActual)
{
    // The shared settings file as another computer leaves it; read at each run.
    m_dm.RutaPravedb = m_carpeta.filePath("Pravedb.zel");
    TIniFile(m_dm.RutaPravedb).WriteString("Control", "VencExp", "45");
    const QString texto = imprime(ReportesClientes::Expedientes(m_dm, ""));
    EXPECT_TRUE(texto.contains("Días antes del vencimiento de un expediente: 45")) << texto.toStdString();
    // Changed with the data module kept as it is, so a value remembered from the first print would
    // still show 45.
    TIniFile(m_dm.RutaPravedb).WriteString("Control", "VencExp", "10");
    EXPECT_TRUE(imprime(ReportesClientes::Expedientes(m_dm, "")).contains("vencimiento de un expediente: 10"));
}

TEST_F(Reportes, LasVentanasEligenAlUsuarioYLosTiposDeEmpresasNoOfrecenPersonas)
{
    TfrmRptUsrRelacionados v;
    // Four customers are seeded: kind 0 offers three, without the general-public one, and kinds 1
    // to 4 offer the one company. The same window goes through the kinds, so each PonTipo() has to
    // replace the previous list.
    for (int tipo = 0; tipo <= 4; ++tipo) {
        v.PonTipo(tipo);
        EXPECT_EQ(v.filasOfrecidas(), tipo == 0 ? 3 : 1) << tipo;
    }
    EXPECT_EQ(v.windowTitle(), "Carta Propietarios Reales");

    // "&Usuario:" without a search prints the list's current row; a search moves the list.
    v.PonTipo(0);
    v.archivoPdf = m_carpeta.filePath("rel.pdf");
    v.rbUsuario->setChecked(true);
    EXPECT_TRUE(v.edBuscar->isEnabled());
    v.btImprimirClick();
    EXPECT_TRUE(pdf(v.archivoPdf).contains("ANA RUIZ DIAZ"));
    QString buscado;
    // Answers for the customer search and notes what was asked: the text typed, then the filter, 0
    // for kind 0 and 2 for companies.
    v.buscaCliente = [&](const QString &texto, int persona) {
        buscado = texto + "/" + QString::number(persona);
        return QStringLiteral("10000002");
    };
    v.edBuscar->setText("ANA");
    v.btBuscarClick();
    EXPECT_EQ(buscado, "ANA/0");
    EXPECT_EQ(v.claveActual(), "10000002");
    v.PonTipo(1);
    v.btBuscarClick();
    EXPECT_EQ(buscado, "ANA/2") << "kind 1 searches companies only";

    // The customer file's print at once, for its key.
    QFile::remove(v.archivoPdf);
    // With the PDF of the earlier print gone, the text read next has to come from this call.
    v.MuestraReporte("10000003", 0, 2);
    EXPECT_TRUE(pdf(v.archivoPdf).contains("SOCIO UNO"));
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());

    // The large amounts: exactly 100,000 listed, a supplier's occupation left out.
    TfrmOpsCltesGdes g;
    g.Prepara(QDate(2024, 3, 20));
    EXPECT_EQ(g.grid->model()->rowCount(), 1);
    EXPECT_EQ(g.grid->model()->index(0, 0).data().toString(), "10000001");
    EXPECT_EQ(g.grid->model()->index(0, 3).data().toString(), "100,000.00");
    // Leaves March, the one month with profile rows, so the print finds nothing to list.
    g.cbMes->setCurrentIndex(1);
    // Prepared before the click, since the dialog opens inside btImprimirClick() and needs its
    // answer ready.
    m_dialogos.esperaConfirma(false, "No existen Usuarios que hayan acumulado\r100,000.00 Dlls");
    g.btImprimirClick();
    g.resize(760, 460);
    g.show();
    if (const QString ruta = qEnvironmentVariable("TAVRIN_CAPTURAS"); !ruta.isEmpty()) {
        g.grab().save(ruta + "/opscltesgdes.png");
        v.resize(640, 440);
        v.show();
        v.grab().save(ruta + "/rptusrrelacionados.png");
    }
    m_dialogos.verifica();
}

} // namespace
