// The preference reader over both settings files, its parse rules, the writers with their
// notice, and the password settings at rest.

#include "datamain_fixture.h"

#include "common/inifile.h"
#include "platform/clavesinstalacion.h"

#include <QFile>

using namespace dmtest;

namespace {

// escribe and enArchivo work in this section alone. Settings kept elsewhere, such as those of
// Barra or External, are written through a TIniFile of their own.
const QString kControl = QStringLiteral("Control");

// Adds a direct way into the settings file beside the data module, so a test can plant raw text or
// see what was really stored without passing through the reader or the writers it is checking.
class PreferenciasTest : public DataMainArrancadoTest
{
protected:
    void escribe(const QString &clave, const QString &valor)
    {
        TIniFile(pravedb()).WriteString(kControl, clave, valor);
    }
    QString enArchivo(const QString &clave) const
    {
        // The fallback is a text that no test stores, so an absent key fails the comparison
        // instead of passing for an empty value.
        return TIniFile(pravedb()).ReadString(kControl, clave, QStringLiteral("<falta>"));
    }
};

} // namespace

TEST_F(PreferenciasTest, MissingFileGivesEveryDefault)
{
    // The fresh install wrote the upgrade's marks there.
    ASSERT_TRUE(QFile::remove(pravedb()));
    // Pref still holds what the start read; removing the file changes nothing until it is read
    // again.
    dm->LeePreferencias();
    // Compares the whole structure with a freshly built one. The literals below are still needed:
    // a default changed by mistake in Preferencias would change both sides here and go unnoticed.
    EXPECT_TRUE(dm->Pref == Preferencias());
    EXPECT_EQ(dm->Pref.IVA, 16);
    EXPECT_EQ(dm->Pref.MargSup, 0.625);
    EXPECT_EQ(dm->Pref.ImgFondo, QStringLiteral("\\tavrin.bmp"));
    EXPECT_EQ(dm->Pref.ClaveSector, QStringLiteral("89"));
    EXPECT_EQ(dm->Pref.SQLReenTim, 10);
    EXPECT_EQ(dm->Pref.SQLDSNName, QStringLiteral("TavrinSQLDB"));
    // With no key at all the date stays invalid. Text that is present but unreadable is another
    // case, and gives yesterday in the table of the next test.
    EXPECT_FALSE(dm->Pref.FecUltCotiza.isValid());
    // No built-in password or account.
    EXPECT_TRUE(dm->ClaveBaseDatos.isEmpty());
    EXPECT_TRUE(dm->Pref.SQLUPS.isEmpty());
    EXPECT_TRUE(dm->Pref.SQLUID.isEmpty());
    EXPECT_FALSE(dm->BaseCentralDisponible);
    // BrincarLineas belongs to the computer's own file, the one ini() names, so its default does
    // not come from removing the shared file.
    EXPECT_EQ(dm->Pref.BrincarLineas, 7);
    EXPECT_EQ(dm->Pref.ImpOrdsFmtsLastSel, 1);
    EXPECT_EQ(dm->Pref.MontoAutorizPMoral, 8000);
    EXPECT_EQ(dm->Pref.MontoLimiteReportes, 100000);
    // The empty fallback means the key has to be present in the computer's file: LeePreferencias
    // leaves VerTipo at 1 there.
    EXPECT_EQ(TIniFile(ini()).ReadString(kControl, QStringLiteral("VerTipo"), {}), QStringLiteral("1"));
}

TEST_F(PreferenciasTest, EachValueIsParsedByItsTypeAndBadOnesTakeTheirDefault)
{
    // The value expected for unreadable text in FecUltCotiza and FecUltChkAct. FecUltCierreCltes
    // gets the same 31/02/2024 and must come out invalid instead, so the default depends on the
    // field and not only on the type.
    const QDate ayer = QDate::currentDate().addDays(-1);
    // A number has to be readable as a whole: "45 días" gives the default 30, not 45, and
    // 99999999999 does too, being above the 2147483647 an int can hold. The sign counts as well
    // for SQLReenTim, where -3 falls back to 10 but 0 is kept.
    const struct
    {
        const char *clave;
        const char *valor;
        // Takes the preferences as an argument, so it looks at what the latest read left, and
        // returns a QVariant so that numbers, dates and texts fit in one table.
        std::function<QVariant(const Preferencias &)> campo;
        QVariant esperado;
    } casos[] = {
        {"DiasPlazo", "45", [](const Preferencias &p) { return p.DiasPlazo; }, 45},
        {"DiasPlazo", "45 días", [](const Preferencias &p) { return p.DiasPlazo; }, 30},
        {"DiasPlazo", "99999999999", [](const Preferencias &p) { return p.DiasPlazo; }, 30},
        {"SQLReenTim", "-3", [](const Preferencias &p) { return p.SQLReenTim; }, 10},
        {"SQLReenTim", "0", [](const Preferencias &p) { return p.SQLReenTim; }, 0},
        {"IVA", "8.5", [](const Preferencias &p) { return p.IVA; }, 8.5},
        {"IVA", "dieciséis", [](const Preferencias &p) { return p.IVA; }, 16.0},
        {"MargSup", "", [](const Preferencias &p) { return p.MargSup; }, 0.625},
        {"ComisCambCheqDefault", "nan", [](const Preferencias &p) { return p.ComisCambCheqDefault; }, 0.0},
        {"FecUltCotiza", "31/02/2024", [](const Preferencias &p) { return p.FecUltCotiza; }, ayer},
        {"FecUltChkAct", "ayer", [](const Preferencias &p) { return p.FecUltChkAct; }, ayer},
        {"FecUltCotiza", "", [](const Preferencias &p) { return p.FecUltCotiza; }, QDate()},
        {"FecUltCierreCltes", "31/02/2024", [](const Preferencias &p) { return p.FecUltCierreCltes; }, QDate()},
        {"FecUltCierreCltes", "5/3/2024", [](const Preferencias &p) { return p.FecUltCierreCltes; }, QDate(2024, 3, 5)},
        {"FecUltExportCltes", "29/02/2024", [](const Preferencias &p) { return p.FecUltExportCltes; },
         QDate(2024, 2, 29)},
        {"ImgFondo", "", [](const Preferencias &p) { return p.ImgFondo; }, QStringLiteral("\\tavrin.bmp")},
        {"ImgFondo", "\\fondo.jpg", [](const Preferencias &p) { return p.ImgFondo; }, QStringLiteral("\\fondo.jpg")},
        {"Leyenda", "Gracias por su preferencia", [](const Preferencias &p) { return p.Leyenda; },
         QStringLiteral("Gracias por su preferencia")},
        {"ClaveSector", "", [](const Preferencias &p) { return p.ClaveSector; }, QStringLiteral("89")},
    };
    // The empty ClaveSector has to remain the last row, because the check after the loop looks at
    // the file that row leaves behind.
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.clave) + "=" + c.valor);
        // Each row starts without a file. Otherwise a key from an earlier row, or one the reader
        // itself put right, would still be there.
        QFile::remove(pravedb());
        // The table holds accented text such as "dieciséis", so the bytes are read as UTF-8.
        escribe(QString::fromUtf8(c.clave), QString::fromUtf8(c.valor));
        dm->LeePreferencias();
        EXPECT_EQ(c.campo(dm->Pref), c.esperado);
    }
    // An empty sector key is put right in the file, for the regulator's files that read it.
    EXPECT_EQ(enArchivo(QStringLiteral("ClaveSector")), QStringLiteral("89"));
}

TEST_F(PreferenciasTest, PasswordsRestProtectedAndAPlainOneIsProtectedOnceRead)
{
    // The second argument chooses the value to store: false takes the text, and true takes the
    // number, as in the DiasPlazo calls of a later test.
    dm->GrabaPreferencia(QStringLiteral("CvePAC"), false, QStringLiteral("s3creto-PAC"), 0);
    const QString guardado = enArchivo(QStringLiteral("CvePAC"));
    EXPECT_TRUE(ClaveInstalacion::estaProtegido(guardado)) << guardado.toStdString();
    EXPECT_FALSE(guardado.contains(QStringLiteral("s3creto")));
    // One write gives exactly one notice, and its wording carries neither the key nor the
    // password.
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Cambio en Prefer")});

    // The central link's own copy stays in the stored form.
    dm->GrabaPreferencia(QStringLiteral("SQLUPS"), false, QStringLiteral("central-789"), 0);
    escribe(QStringLiteral("UseSQL"), QStringLiteral("1"));
    dm->LeePreferencias();
    // Two members share this name: the one in Pref holds the opened password, the module's own
    // holds the text as it stands in the file.
    EXPECT_EQ(dm->Pref.SQLUPS, QStringLiteral("central-789"));
    EXPECT_EQ(dm->SQLUPS, enArchivo(QStringLiteral("SQLUPS")));
    EXPECT_TRUE(ClaveInstalacion::estaProtegido(dm->SQLUPS));
    EXPECT_EQ(dm->Pref.UseSQL, 1);

    // Both are planted as plain text, as a hand edit would leave them. Reading must give back the
    // same words and leave only the protected form in the file.
    escribe(QStringLiteral("PassMail"), QStringLiteral("claro123"));
    escribe(QStringLiteral("DataBasePass"), QStringLiteral("base456"));
    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.CvePAC, QStringLiteral("s3creto-PAC"));
    EXPECT_EQ(dm->Pref.PassMail, QStringLiteral("claro123"));
    EXPECT_TRUE(ClaveInstalacion::estaProtegido(enArchivo(QStringLiteral("PassMail"))));
    // This read or the LeePreferencias before it may do the rewriting; the check below only asks
    // that the file be protected after both.
    EXPECT_EQ(dm->LeeClaveProtegida(QStringLiteral("DataBasePass")), QStringLiteral("base456"));
    EXPECT_TRUE(ClaveInstalacion::estaProtegido(enArchivo(QStringLiteral("DataBasePass"))));

    // A protected value that was tampered with reads as nothing, never as its stored text.
    QString alterado = enArchivo(QStringLiteral("PassMail"));
    // An 'A' becomes 'B' and anything else becomes 'A', so the text differs from the stored one
    // whatever it held, while its length stays the same.
    alterado[alterado.size() - 3] = alterado[alterado.size() - 3] == u'A' ? u'B' : u'A';
    escribe(QStringLiteral("PassMail"), alterado);
    dm->LeePreferencias();
    EXPECT_TRUE(dm->Pref.PassMail.isEmpty());

    // The next start reads the database password back from its protected form.
    dm.reset();
    // The module is released before the databases it works on are closed, and SetUp then starts a
    // second one. The settings file must survive this, since both checks below read what the first
    // module left.
    db::Database::closeAll();
    SetUp();
    EXPECT_EQ(dm->ClaveBaseDatos, QStringLiteral("base456"));
    EXPECT_EQ(dm->Pref.CvePAC, QStringLiteral("s3creto-PAC"));
}

TEST_F(PreferenciasTest, APasswordOpensOnlyInItsOwnSettingAndAnOlderFormIsStoredAgainBound)
{
    // This installation's key, known to the test.
    const QByteArray bytes(ClaveInstalacion::Largo, 'k');
    {
        // RutaAplicacion is joined without a separator, so it must already end in one. The inner
        // block destroys the QFile, which flushes and closes the key file before anyone reads it.
        QFile llave(dm->RutaAplicacion + QLatin1String(ClaveInstalacion::NombreArchivo));
        ASSERT_TRUE(llave.open(QIODevice::WriteOnly | QIODevice::Truncate));
        llave.write(bytes);
    }
    // A key object of the test's own, made from the same bytes, lets it open stored text directly
    // and see the flags that LeePreferencias does not pass on.
    const auto clave = ClaveInstalacion::deBytes(bytes);

    // The database password copied into the mail password does not open there.
    dm->GrabaClaveProtegida(QStringLiteral("DataBasePass"), QStringLiteral("base456"));
    // The text is copied whole, so only the setting it sits in is different. That the same text
    // still opens under DataBasePass, checked below, shows that the place and not the content made
    // it fail.
    escribe(QStringLiteral("PassMail"), enArchivo(QStringLiteral("DataBasePass")));
    dm->LeePreferencias();
    EXPECT_TRUE(dm->Pref.PassMail.isEmpty());
    EXPECT_EQ(dm->LeeClaveProtegida(QStringLiteral("DataBasePass")), QStringLiteral("base456"));

    // As an older version stored it: read once, then kept bound to its setting.
    const QString anterior = QStringLiteral("enc1:AAECAwQFBgcICQoLCbKGXGG/qxEmtjLkEKB7X+K3NgK9rKkpzKu9YQFqPw==");
    escribe(QStringLiteral("PassMail"), anterior);
    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.PassMail, QStringLiteral("correo-de-antes"));
    const QString ahora = enArchivo(QStringLiteral("PassMail"));
    // Nothing was saved in between, so the read alone replaced the older form.
    EXPECT_NE(ahora, anterior);
    // The section and key given here must be those of the place where the text is kept, as it is
    // bound to them.
    const auto leido = clave->desprotege(ahora, ClaveInstalacion::ajuste(kControl, QStringLiteral("PassMail")));
    EXPECT_TRUE(leido.ok);
    EXPECT_FALSE(leido.antiguo);
    EXPECT_EQ(leido.valor, QStringLiteral("correo-de-antes"));
}

TEST_F(PreferenciasTest, WritersStoreTheirKeyAndTellEveryComputer)
{
    dm->GrabaPreferencia(QStringLiteral("DiasPlazo"), true, QString(), 60);
    dm->GrabaPreferencia(QStringLiteral("Leyenda"), false, QStringLiteral("Vuelva pronto"), 0);
    // GrabaNumPoliza and GrabaFecUltCotiza take no value: they store what Pref holds, so the field
    // has to be set first.
    dm->Pref.NumPoliza = 124;
    dm->GrabaNumPoliza();
    dm->Pref.FecUltCotiza = QDate(2024, 3, 5);
    dm->GrabaFecUltCotiza();
    EXPECT_EQ(enArchivo(QStringLiteral("DiasPlazo")), QStringLiteral("60"));
    EXPECT_EQ(enArchivo(QStringLiteral("Leyenda")), QStringLiteral("Vuelva pronto"));
    EXPECT_EQ(enArchivo(QStringLiteral("NumPoliza")), QStringLiteral("124"));
    // Written with two digits for day and month, although the reader also accepts 5/3/2024.
    EXPECT_EQ(enArchivo(QStringLiteral("FecUltCotiza")), QStringLiteral("05/03/2024"));
    // Four writes so far, one notice for each.
    EXPECT_EQ(avisos.size(), 4);
    EXPECT_TRUE(dm->MarcaTextoEs(kControl, QStringLiteral("Leyenda"), QStringLiteral("Vuelva pronto")));
    EXPECT_FALSE(dm->MarcaTextoEs(kControl, QStringLiteral("Leyenda"), QStringLiteral("otra")));
    // An absent key counts as equal to the empty text.
    EXPECT_TRUE(dm->MarcaTextoEs(QStringLiteral("Update"), QStringLiteral("NoEsta"), QString()));

    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.DiasPlazo, 60);
    EXPECT_EQ(dm->Pref.FecUltCotiza, QDate(2024, 3, 5));

    // A file that cannot be written is said so, and nobody is told of a change.
    QFile::remove(pravedb());
    // A directory with the file's name makes opening it for writing fail, even for an account that
    // file permissions would not stop.
    QDir().mkpath(pravedb());
    dm->GrabaPreferencia(QStringLiteral("DiasPlazo"), true, QString(), 10);
    EXPECT_EQ(avisos.size(), 4);
    // The user gets a single message, while the count of notices stays at the earlier 4.
    EXPECT_EQ(dialogos.mensajes().size(), 1);
}

TEST_F(PreferenciasTest, TickerFontAndTheComputersOwnKeys)
{
    // Starting values that differ from every expected result, so a value the call leaves unset is
    // noticed.
    int color = -1, tamano = -1;
    short estilo = -1;
    QString nombre;
    dm->DameFuenteBarra(color, nombre, estilo, tamano);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(nombre, QStringLiteral("Arial"));
    EXPECT_EQ(estilo, 1);
    EXPECT_EQ(tamano, 12);

    TIniFile t(ini());
    t.WriteInteger(QStringLiteral("Barra"), QStringLiteral("FColor"), 255);
    t.WriteString(QStringLiteral("Barra"), QStringLiteral("FName"), QStringLiteral("DejaVu Sans"));
    // Not a number, so the size goes back to 12 while the colour and name beside it are still
    // taken: each key falls back by itself.
    t.WriteString(QStringLiteral("Barra"), QStringLiteral("FSize"), QStringLiteral("grande"));
    t.WriteInteger(kControl, QStringLiteral("BrincarLineas"), 3);
    t.WriteInteger(QStringLiteral("ExpOpsFmts"), QStringLiteral("LastSel"), 4);
    // Any value here is put back to 1 by LeePreferencias, as the last check confirms.
    t.WriteInteger(kControl, QStringLiteral("VerTipo"), 9);
    dm->DameFuenteBarra(color, nombre, estilo, tamano);
    EXPECT_EQ(color, 255);
    EXPECT_EQ(nombre, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(tamano, 12);
    TIniFile z(pravedb());
    z.WriteString(QStringLiteral("External"), QStringLiteral("RutaBuscKorvelDb"), QStringLiteral("D:\\PEP\\Busca.exe"));
    z.WriteString(QStringLiteral("InfoReportes"), QStringLiteral("TipoOpPreoc"), QStringLiteral("09"));
    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.RutaBuscKorvelDb, QStringLiteral("D:\\PEP\\Busca.exe"));
    // Its neighbour in the table of paths was written and this one was not, so it keeps its
    // default.
    EXPECT_EQ(dm->Pref.RutaActKorvelDb, QStringLiteral("C:\\KorvelDb\\KorvelDb.exe"));
    EXPECT_EQ(dm->Pref.TipoOpPreoc, QStringLiteral("09"));
    EXPECT_EQ(dm->Pref.BrincarLineas, 3);
    EXPECT_EQ(dm->Pref.ExpOpsFmtsLastSel, 4);
    // LastSel was written under ExpOpsFmts only; the choice for the other formats must not pick it
    // up.
    EXPECT_EQ(dm->Pref.ImpOrdsFmtsLastSel, 1);
    EXPECT_EQ(t.ReadInteger(kControl, QStringLiteral("VerTipo"), 0), 1);
}
