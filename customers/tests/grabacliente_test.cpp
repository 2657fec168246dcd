// The save of a customer's file with no window: the key drawn, the data tidied and checked,
// duplicates refused, the screening, the central link, the all-or-nothing write and the notices.

#include "clientesfixture.h"
#include "core/tests/dbtest.h"

using namespace clientestest;

// Each round predicts the key with NuevaClave and then saves, so nothing may insert a customer
// between the two calls: both must give the same key. The save also has to put that key in the
// record and in the window's state.
TEST_F(GrabaClienteTest, LaClaveNuevaEsLaMayorNumericaMasUnoDesde10000001)
{
    struct Caso
    {
        QStringList existentes;
        const char *esperada;
    };
    // With 10000057 and 10000003 the highest is 10000057, so 10000058 comes next; 00000123 alone
    // lies below the start, so the result is 10000001 and not 124. In the last case a text maximum
    // would pick "9", while the expected 10000058 shows that "2", "9" and "1500000A" are ignored.
    const Caso casos[] = {{{}, "10000001"},
                          {{"10000057", "10000003"}, "10000058"},
                          {{"00000123"}, "10000001"},
                          // Shorter and non-numeric keys sort among the 8-digit ones as text.
                          {{"10000057", "2", "9", "1500000A"}, "10000058"}};
    for (const Caso &c : casos) {
        // The previous round left its own customer behind, which would raise the next expected
        // key.
        m_db.exec("DELETE FROM tCliente");
        for (const QString &k : c.existentes)
            cliente(k, "N" + k);
        SCOPED_TRACE(c.esperada);
        EXPECT_EQ(G::NuevaClave(1), c.esperada);
        G::Registro r = nuevo("NUEVO");
        G::EstadoFicha e = estadoNuevo();
        EXPECT_EQ(graba(r, e).final, G::Final::Grabado);
        EXPECT_EQ(r["ClaveCliente"].toString(), c.esperada);
        EXPECT_EQ(e.claveUsuario, c.esperada);
    }
}

TEST_F(GrabaClienteTest, DosCajasQueDanDeAltaALaVezObtienenDosClaves)
{
    // Another till, on a connection of its own, saves its customer under the same key while this
    // one is being screened.
    const db::Database otraCaja = db::Database::open(QStringLiteral("otraCaja"), m_db.spec());
    // The callback runs in the middle of the save, after its checks have begun and before its
    // write. The count guard makes the other till insert once only, because a save can screen more
    // than one name and a second insert would repeat key 10000001.
    m_cribado.alCribar = [&] {
        if (cuenta("SELECT COUNT(*) FROM tCliente") == 0)
            otraCaja.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ClaveNacion, ClaveSector, ClaveRiesgo, "
                          "BusApsNomb) VALUES (1, '10000001', 'DE LA OTRA CAJA', '100', '1000', '100', "
                          "'  DE LA OTRA CAJA')");
    };
    G::Registro r = nuevo("COMERCIAL DEL NORTE S.A.", "", "");
    G::EstadoFicha e = estadoNuevo();
    graba(r, e);
    // Key 10000001 was free when the save began and is taken by the time it writes, so the save
    // has to move on to 10000002 instead of failing or overwriting the other till's row.
    EXPECT_EQ(r["ClaveCliente"].toString(), "10000002");
    EXPECT_EQ(filas("SELECT ClaveCliente, Nombre, COALESCE(Ident, '') FROM tCliente ORDER BY 1"),
              (QList<QVariantList>{{"10000001", "DE LA OTRA CAJA", ""},
                                   {"10000002", "COMERCIAL DEL NORTE S.A.", "10000002"}}))
        << "the company's identification follows the key it was saved under";
    EXPECT_EQ(filas("SELECT ClaveCliente, Ident FROM tIdentificaciones"),
              (QList<QVariantList>{{"10000002", "10000002"}}));
    // The lambda holds references to locals of this test while m_cribado belongs to the fixture,
    // so it is dropped before the connection closes and the locals go away.
    m_cribado.alCribar = nullptr;
    db::Database::close(QStringLiteral("otraCaja"));
}

TEST_F(GrabaClienteTest, UnNombreConSociedadSeGrabaComoEmpresaConSuClaveComoIdentificacion)
{
    // The surnames and the gender are filled in on purpose: the save has to recognise the company
    // by "S.A." in the name and blank what only a person has.
    G::Registro r = nuevo("COMERCIAL DEL NORTE S.A.", "DEL", "NORTE");
    r["Genero"] = 1;
    G::EstadoFicha e = estadoNuevo();
    // A company whose activity allows no large operations goes on to its representative.
    const G::Resultado res = graba(r, e);
    EXPECT_EQ(res.final, G::Final::Representante);
    const G::Registro g = lee("10000001");
    EXPECT_TRUE(g["PersonaMoral"].toBool());
    EXPECT_EQ(g["ApellidoPaterno"].toString(), "");
    EXPECT_EQ(g["ApellidoMaterno"].toString(), "");
    // No identification was typed, so the company gets its own key as the number, under type 100.
    EXPECT_EQ(g["Ident"].toString(), "10000001");
    EXPECT_EQ(g["ClaveId"].toString(), "100");
    EXPECT_EQ(g["Genero"].toInt(), 0);
    // The state keeps the company's key and identification so that the next record saved from the
    // same window can be related to it as its representative.
    EXPECT_EQ(e.claveEmpresaRep, "10000001");
    EXPECT_EQ(e.identEmpresaRep, "10000001");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tPersonas"), 0) << "no administrator captured, none written";
}

TEST_F(GrabaClienteTest, UnDuplicadoSeRehusaYElLlamadorRecibeLaClaveExistente)
{
    // Customer 10000005 is the one to collide with by name, by identification AB12 of type 101 and
    // by RFC. Customer 10000006 holds the generic RFC and is also the record opened in the edit
    // case.
    cliente("10000005", "Maria", "Gomez", "Ruiz");
    m_db.exec("UPDATE tCliente SET Ident = 'AB12', ClaveId = '101', RFC = 'GORM800101AAA' WHERE ClaveCliente = "
              "'10000005'");
    cliente("10000006", "OTRO", "USUARIO", "MAS");
    m_db.exec("UPDATE tCliente SET RFC = 'XEXX010101000', Ident = 'P1' WHERE ClaveCliente = '10000006'");
    m_dm.Pref.NombRFC = "R.F.C.";
    escribeSombras();
    struct Caso
    {
        const char *nombre;
        std::function<void(G::Registro &)> pon;
        bool edicion;
        QString mensaje; // empty: saved
    };
    const QString nombreMaria = "\rNombre: Maria Gomez Ruiz.";
    // Matching ignores case: "ruiz" meets "Ruiz", and "ab12" is reported as "AB12". An
    // identification collides only together with its type, so AB12 under type 100 is saved
    // although 101 has it. The generic RFC XEXX010101000 is refused for a national, but with
    // nationality 200 it is saved even though 10000006 already holds it.
    const Caso casos[] = {
        {"nombre sin distinguir mayúsculas", [](G::Registro &r) { r = nuevo("MARIA", "GOMEZ", "ruiz"); }, false,
         "El Usuario: MARIA GOMEZ ruiz\rya se encuentra registrado con el Número:\r10000005."},
        {"identificación con su tipo",
         [](G::Registro &r) {
             r["Ident"] = "ab12";
             r["ClaveId"] = "101";
         },
         false,
         "La Identificación capturada;\rCredencial para Votar: AB12\rya se encuentra registrada con el Usuario No.: "
         "10000005" +
             nombreMaria},
        {"la misma identificación de otro tipo",
         [](G::Registro &r) {
             r["Ident"] = "AB12";
             r["ClaveId"] = "100";
         },
         false, ""},
        {"RFC", [](G::Registro &r) { r["RFC"] = "gorm800101aaa"; }, false,
         "El R.F.C. capturado\rya se encuentra registrado con el Usuario No.: 10000005" + nombreMaria},
        {"RFC en edición",
         [](G::Registro &r) {
             r["RFC"] = "GORM800101AAA";
             r["ClaveCliente"] = "10000006";
         },
         true,
         "El R.F.C. capturado\rya se encuentra registrado con el Usuario No.: 10000005" + nombreMaria +
             "\r\rLos cambios no serán aplicados."},
        {"RFC genérico de un nacional", [](G::Registro &r) { r["RFC"] = "XEXX010101000"; }, false,
         "El R.F.C. capturado\rya se encuentra registrado con el Usuario No.: 10000006\rNombre: OTRO USUARIO MAS."},
        {"RFC genérico de un extranjero",
         [](G::Registro &r) {
             r["RFC"] = "XEXX010101000";
             r["ClaveNacion"] = "200";
         },
         false, ""},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Cases that save leave their customer in the table for the following ones, so each record
        // gets a numbered name that cannot collide by itself.
        G::Registro r = nuevo(QStringLiteral("CLIENTE%1").arg(++n));
        c.pon(r);
        G::EstadoFicha e = estadoNuevo();
        // An edit starts from the stored row, so the record built above is replaced and the change
        // applied again. Both flags are set by hand because IniciaEdicion is not called here.
        if (c.edicion) {
            r = lee("10000006");
            c.pon(r);
            e = {};
            e.modoEdicion = true;
            e.modificado = true;
        }
        const qint64 antes = cuenta("SELECT COUNT(*) FROM tCliente");
        // The dialogs pile up over the cases. Comparing the count before and after proves that the
        // last message belongs to this save and not to an earlier case.
        const QStringList mostrados = m_dialogos.mensajes();
        const G::Resultado res = graba(r, e);
        if (c.mensaje.isEmpty()) {
            EXPECT_EQ(res.final, G::Final::Grabado);
            continue;
        }
        EXPECT_EQ(res.final, G::Final::Cerrar);
        ASSERT_GT(m_dialogos.mensajes().size(), mostrados.size());
        EXPECT_EQ(m_dialogos.mensajes().last(), c.mensaje);
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), antes) << "nothing saved";
        // The state ends with the key of the customer that was found, not of the one being saved.
        // In the edit case that is 10000005 although the open record is 10000006.
        EXPECT_EQ(e.claveUsuario, QString(c.mensaje.contains("10000006") ? "10000006" : "10000005"));
    }
}

// ValidaDatos is called directly, without saving: it takes the record, the catalogue values and a
// context, and explains a refusal through the last argument.
TEST_F(GrabaClienteTest, ValidaDatosSigueElOrdenConSuTextoPestanaYFoco)
{
    using P = G::Pestana;
    G::Catalogos cat; // a foreign address with every catalogue value the checks need
    cat.ClavePaisDomic = "200";
    cat.ClavePaisUIF = "US";
    // The first number is the level of checking: 0 asks for little more than the names, -1 for the
    // complete file. The date is passed in, so the birth date check does not hang on the day the
    // test runs.
    const G::ContextoValida nivel0{0, false, QDate(2026, 12, 17)};
    const G::ContextoValida completa{-1, false, QDate(2026, 12, 17)};
    G::Rechazo rechazo;

    G::Registro basico = nuevo("JUAN");
    EXPECT_TRUE(G::ValidaDatos(basico, cat, nivel0, rechazo)) << "level 0: name, surnames, no birth date";
    // A birth date equal to the context's own date is already refused, and the message quotes that
    // date's year.
    basico["FecNac"] = QDate(2026, 12, 17);
    EXPECT_FALSE(G::ValidaDatos(basico, cat, nivel0, rechazo));
    EXPECT_EQ(rechazo.mensaje, "Verifique la Fecha de Nacimiento.\rPor ejemplo; el Año no puede ser mayor a 2026");

    // What the table or the regulator's files cannot keep as typed is refused at every level,
    // naming the field.
    struct Texto
    {
        const char *campo;
        QString valor, mensaje, foco;
    };
    // Every entry breaks one rule of one field. The length message gives both figures, 100 allowed
    // and 302 typed. For text outside Windows-1252 only the first offending character is named, so
    // the two-character name reports U+738B alone, and the emoji, two UTF-16 units in a QString,
    // is reported as the single character U+1F600.
    const Texto textos[] = {
        {"Nombre", QString(302, u'A'), "El campo Nombre admite hasta 100 caracteres y tiene 302.", G::Foco::Nombre},
        {"Nombre", "JOSE 😀", "El campo Nombre:\r\rEl carácter \"😀\" (U+1F600) no se puede guardar en Windows-1252.",
         G::Foco::Nombre},
        {"Nombre", "王伟", "El campo Nombre:\r\rEl carácter \"王\" (U+738B) no se puede guardar en Windows-1252.",
         G::Foco::Nombre},
        {"Nombre", "JOSE\tLUIS",
         "El campo Nombre tiene un tabulador, un salto de línea u otro carácter de control.\r\rDebe escribirlo de "
         "nuevo sin ellos.",
         G::Foco::Nombre},
        {"ApellidoPaterno", "PEREZ\r\nLOPEZ",
         "El campo Apellido Paterno tiene un tabulador, un salto de línea u otro carácter de control.\r\rDebe "
         "escribirlo de nuevo sin ellos.",
         G::Foco::ApPaterno},
        {"RFC", "AAA;010101", "El R.F.C. no es válido.\r\rSolo puede contener letras, números y guiones.",
         G::Foco::RFC},
        {"CURP", "PEAA;800101", "El CURP no es válido.\r\rSolo puede contener letras sin acentos y números.", {}},
    };
    for (const Texto &t : textos) {
        SCOPED_TRACE(t.valor.toStdString());
        G::Registro r = nuevo("JUAN");
        r[QString::fromLatin1(t.campo)] = t.valor;
        EXPECT_FALSE(G::ValidaDatos(r, cat, nivel0, rechazo));
        EXPECT_EQ(rechazo.mensaje, t.mensaje);
        EXPECT_EQ(rechazo.foco, t.foco);
    }
    // The counterpart of the refused RFC above: hyphens are allowed, so only the semicolon made
    // that one fail.
    G::Registro guiones = nuevo("JUAN");
    guiones["RFC"] = "PEAA-800101-AB1";
    EXPECT_TRUE(G::ValidaDatos(guiones, cat, nivel0, rechazo)) << rechazo.mensaje.toStdString();

    // The complete record must pass first. Otherwise the cases below, which take away one field
    // each, could be failing for some other reason, hence the ASSERT.
    ASSERT_TRUE(G::ValidaDatos(completo(), cat, completa, rechazo)) << rechazo.mensaje.toStdString();
    struct Caso
    {
        const char *quita;
        const char *inicio;
        P pestana;
        QString foco;
    };
    // Colonia and ClaveCiudad expect P::Ninguna, so the refusal names a field to focus but no tab
    // to show, while the other entries name the basic data tab. The address is foreign here, and
    // even so the colony and the postal code may not be missing.
    const Caso casos[] = {
        {"ApellidoPaterno", "Debe escribir el Apellido Paterno.", P::DatosBasicos, G::Foco::ApPaterno},
        {"ApellidoMaterno", "Debe escribir el Apellido Materno.", P::DatosBasicos, G::Foco::ApMaterno},
        {"Genero", "Debe seleccionar el Género", P::DatosBasicos, G::Foco::Genero},
        {"Domicilio", "Debe escribir la Calle o Avenida.", P::DatosBasicos, G::Foco::Calle},
        {"NumExt", "Debe escribir el Número Exterior (o SN).", P::DatosBasicos, G::Foco::NumExt},
        {"Colonia", "Debe escribir la Colonia o Asentamiento.\r\rEn el caso de Domicilios Extranjeros", P::Ninguna,
         G::Foco::Colonia},
        {"CP", "Debe escribir el Código Postal correcto.\r\rEn el caso de los Domicilios Extranjeros", P::DatosBasicos,
         G::Foco::CP},
        {"ClaveCiudad", "Debe indicar la Ciudad del domicilio.", P::Ninguna, G::Foco::Ciudad},
        {"FecNac", "Debe indicar la Fecha de Nacimiento.", P::DatosBasicos, G::Foco::Fecha},
        {"ClaveSector", "Debe indicar la Actividad Económica.", P::DatosBasicos, G::Foco::Actividad},
        {"ClaveNacion", "Debe indicar el País de Nacionalidad.", P::DatosBasicos, G::Foco::Nacion},
        {"ClavePais", "Debe indicar el País de Nacimiento.", P::DatosBasicos, G::Foco::PaisNac},
        {"Ident", "Debe escribir el No. de Identificación.", P::DatosBasicos, G::Foco::Ident},
        {"ClaveId", "Debe escribir el Tipo de Identificación.", P::DatosBasicos, G::Foco::TipoId},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.quita);
        G::Registro r = completo();
        r.remove(QString::fromLatin1(c.quita));
        EXPECT_FALSE(G::ValidaDatos(r, cat, completa, rechazo));
        // Only the beginning is compared, since some messages, such as those for the colony and
        // the postal code, go on with an explanation.
        EXPECT_TRUE(rechazo.mensaje.startsWith(QString::fromUtf8(c.inicio))) << rechazo.mensaje.toStdString();
        EXPECT_EQ(rechazo.pestana, c.pestana);
        EXPECT_EQ(rechazo.foco, c.foco);
    }
    // Earlier checks win: without surname and street the surname is asked first.
    G::Registro r = completo();
    r.remove("Domicilio");
    r.remove("ApellidoPaterno");
    G::ValidaDatos(r, cat, completa, rechazo);
    EXPECT_EQ(rechazo.foco, G::Foco::ApPaterno);

    // A colony "xxxx": accepted for a foreign address, refused for a national one.
    r = completo();
    r["Colonia"] = "xxxx";
    EXPECT_TRUE(G::ValidaDatos(r, cat, completa, rechazo));
    // Only the country of the address changes, from 200 to 100; the record still carries "xxxx",
    // so the different answer comes from the country alone.
    G::Catalogos nacional = cat;
    nacional.ClavePaisDomic = "100";
    EXPECT_FALSE(G::ValidaDatos(r, nacional, completa, rechazo));
    EXPECT_EQ(rechazo.mensaje, "Debe escribir la Colonia o Asentamiento correcto.\r\rEn el caso de Domicilios "
                               "Nacionales es obligatorio.");

    // The nationality without its UIF key opens the countries catalogue.
    G::Catalogos sinUIF = cat;
    sinUIF.ClavePaisUIF.clear();
    EXPECT_FALSE(G::ValidaDatos(completo(), sinUIF, completa, rechazo));
    // Nothing in the record is wrong in this case, so besides the message the refusal carries a
    // flag telling the window to open the catalogue, and the focus goes to the save button.
    EXPECT_TRUE(rechazo.abrePaises);
    EXPECT_EQ(rechazo.foco, G::Foco::Grabar);

    // A company: its RFC, then its administrator's three names on "Datos Adicionales".
    G::Registro empresa = completo();
    empresa["PersonaMoral"] = true;
    empresa["NombAdmon"] = "ANA";
    empresa["ApPatAdmon"] = "SOL";
    empresa["ApMatAdmon"] = "LUNA";
    EXPECT_FALSE(G::ValidaDatos(empresa, cat, completa, rechazo));
    EXPECT_EQ(rechazo.mensaje, "Debe indicar el R.F.C.");
    empresa["RFC"] = "CNO010101AAA";
    EXPECT_TRUE(G::ValidaDatos(empresa, cat, completa, rechazo));
    empresa.remove("ApPatAdmon");
    EXPECT_FALSE(G::ValidaDatos(empresa, cat, completa, rechazo));
    EXPECT_EQ(rechazo.mensaje, "Debe escribir el Apellido Paterno del\rAdministrador o Representante Legal.");
    EXPECT_EQ(rechazo.pestana, P::DatosAdicionales);
}

TEST_F(GrabaClienteTest, UnaPersonaBloqueadaSoloSeGrabaSiLaPoliticaLoPermiteYSeReportaAlCerrar)
{
    // The list matches the full name, and nuevo("PEDRO") brings the surnames PEREZ LOPEZ with it.
    m_cribado.bloqueados << "PEDRO PEREZ LOPEZ";
    struct Inusual
    {
        QString clave, observaciones, motivo;
        int clase;
        bool relacionado;
    };
    QList<Inusual> reportes;
    // The collector replaces the real registration of unusual operations. It keeps the arguments
    // for checking and returns true as if the report had been stored.
    const G::AgregaInusual agrega = [&](const QString &clave, bool automatico, const QString &obs,
                                        const QString &motivo, int clase, bool relacionado) {
        EXPECT_TRUE(automatico);
        reportes << Inusual{clave, obs, motivo, clase, relacionado};
        return true;
    };

    // With the permission at 0 the save closes without writing, and the state holds nothing to
    // report, so ReportaBloqueados must not call the collector.
    m_dm.Pref.PermBloqs = 0;
    G::Registro r = nuevo("PEDRO");
    G::EstadoFicha e = estadoNuevo();
    EXPECT_EQ(graba(r, e).final, G::Final::Cerrar);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 0);
    G::ReportaBloqueados(e, "", agrega);
    EXPECT_TRUE(reportes.isEmpty());

    m_dm.Pref.PermBloqs = 1;
    // Record and state are built again so that nothing left from the refused attempt influences
    // the permitted one.
    r = nuevo("PEDRO");
    e = estadoNuevo();
    EXPECT_EQ(graba(r, e).final, G::Final::Grabado);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 1);
    // The list keeps growing over both attempts; mid(1) skips the single entry of the refused one,
    // which stopped after screening the customer.
    EXPECT_EQ(m_cribado.cribados.mid(1), (QStringList{"0:PEDRO PEREZ LOPEZ", "5:"}))
        << "the customer, then its (empty) administrator";
    // Saving reports nothing by itself: the match travels in the state until this separate call,
    // which is why the report can carry the key 10000001 given during the save.
    G::ReportaBloqueados(e, "", agrega);
    ASSERT_EQ(reportes.size(), 1);
    EXPECT_EQ(reportes[0].clave, "10000001");
    EXPECT_EQ(reportes[0].observaciones, "BUSQUEDA DE USUARIO EN LISTA DE PERSONAS BLOQUEADAS EN ALTA");
    EXPECT_EQ(reportes[0].motivo, "USUARIO SE ENCUENTRA EN LISTA DE PERSONAS BLOQUEADAS E INTENTA OPERAR");
    EXPECT_EQ(reportes[0].clase, 2);
    EXPECT_FALSE(reportes[0].relacionado);
}

TEST_F(GrabaClienteTest, SinServidorCentralNadaSeGrabaAqui)
{
    // With UseSQL on, the local write depends on the central one. A failed link therefore has to
    // stop the save before any row reaches tCliente, or this till would keep a customer the
    // central database lacks.
    m_dm.Pref.UseSQL = 1; // no central source configured: the link cannot connect
    m_dm.Presentacion.aviso = [](const QString &) {};
    G::Registro r = nuevo("JUAN");
    G::EstadoFicha e = estadoNuevo();
    const G::Resultado res = graba(r, e);
    EXPECT_EQ(res.final, G::Final::Detenido);
    EXPECT_EQ(res.rechazo.foco, G::Foco::Nombre);
    EXPECT_EQ(res.rechazo.pestana, G::Pestana::DatosBasicos);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 0);
    EXPECT_TRUE(m_dialogos.mensajes().join('|').contains(
        "No es posible registrar al Usuario:\rJUAN PEREZ LOPEZ\ren la Base de Datos Central.\r\rProbablemente no esté "
        "funcionando el Internet."))
        << m_dialogos.mensajes().join('|').toStdString();
    EXPECT_TRUE(e.altaPendiente) << "the record stays to be saved again";
}

TEST_F(GrabaClienteTest, UnFalloEnUnaFilaPrincipalNoDejaNadaEscrito)
{
    // New: no customer, no sub-record.
    bloqueaEscritura("tDomicilios");
    // The complete record carries a phone as well as an address. Blocking only the address table
    // makes the save fail part of the way, and the empty tCliente and tTelefonos show that nothing
    // else stayed.
    G::Registro r = completo();
    G::EstadoFicha e = estadoNuevo();
    EXPECT_EQ(graba(r, e).final, G::Final::Detenido);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tTelefonos"), 0);
    // The pending flag has to survive the failure, because the same record and state are saved
    // again below without being rebuilt.
    EXPECT_TRUE(e.altaPendiente);
    desbloquea("tDomicilios");

    // The same record saves once the table takes rows again.
    EXPECT_EQ(graba(r, e).final, G::Final::Grabado);
    const QString clave = r["ClaveCliente"].toString();

    // Edit: the old row unchanged.
    G::Registro editado = lee(clave);
    G::EstadoFicha ed;
    ed.modoEdicion = true;
    // IniciaEdicion has to come before the changes, so that the state starts from the stored
    // values and not from the edited ones.
    G::IniciaEdicion(editado, ed);
    // The phone changes too, although only the address is blocked: finding 5555 again in both
    // tCliente and tTelefonos proves that the whole edit was undone.
    editado["Tel"] = "9999";
    editado["Domicilio"] = "OTRA CALLE";
    bloqueaEscritura("tDomicilios");
    EXPECT_EQ(graba(editado, ed).final, G::Final::Detenido);
    EXPECT_EQ(lee(clave)["Tel"].toString(), "5555");
    EXPECT_EQ(lee(clave)["Domicilio"].toString(), "MAIN ST");
    EXPECT_EQ(filas("SELECT Tel FROM tTelefonos"), (QList<QVariantList>{{"5555"}}));
    // The edit still counts as modified, so the user's changes remain to be saved.
    EXPECT_TRUE(ed.modificado);
}

TEST_F(GrabaClienteTest, CambiarSoloElTelefonoAvisaAlOficialConSusDosLineas)
{
    G::Registro r = completo();
    G::EstadoFicha e = estadoNuevo();
    ASSERT_EQ(graba(r, e).final, G::Final::Grabado);
    EXPECT_TRUE(m_correo.enviados.isEmpty()) << "a new customer sends no change notice";
    // A successful first save turns the state into an edit, so the next graba with the same record
    // updates customer 10000001 instead of adding another.
    EXPECT_TRUE(e.modoEdicion);
    // Called while the phone is still 5555. Run after the change, it would take 5556 as the
    // starting value and the notice would have no difference to tell.
    G::IniciaEdicion(r, e);
    r["Tel"] = "5556";
    ASSERT_EQ(graba(r, e).final, G::Final::Grabado);
    ASSERT_EQ(m_correo.enviados.size(), 1);
    const DataMain::Correo &c = m_correo.enviados[0];
    EXPECT_EQ(c.asunto, "Tavrin - Modificacion de Informacion de Usuario.");
    EXPECT_EQ(c.destinatario, "oficial@casa.mx");
    // Stops the test before cuerpo[12] is read from a shorter message.
    ASSERT_GE(c.cuerpo.size(), 13);
    const QStringList esperado{"Modificacion de Informacion de Usuario.",
                               "",
                               "Nombre o Razon: JUAN PEREZ LOPEZ",
                               "",
                               "Telefono Anterior: 5555, Telefono Pricipal: Si.",
                               "",
                               "Telefono Actual:   5556, Telefono Pricipal: Si.",
                               "",
                               "Clave Interna en Suc: 10000001",
                               "",
                               "Sucursal: 1",
                               ""};
    EXPECT_EQ(c.cuerpo.mid(0, 12), esperado);
    // The time of day varies, so this line is compared only up to the hour's label.
    EXPECT_TRUE(c.cuerpo[12].startsWith("Fecha: " + QDate::currentDate().toString("dd/MM/yyyy") + ", Hora: "));
    EXPECT_EQ(c.cuerpo.size(), 14) << "the closing line only with the central link";
    // Still one row: the principal phone was changed in place and not added beside the old one.
    EXPECT_EQ(filas("SELECT Tel, Principal FROM tTelefonos"), (QList<QVariantList>{{"5556", true}}));
}

TEST_F(GrabaClienteTest, UnaEmpresaSinOperacionesGrandesLlevaASuRepresentanteYSeRelacionan)
{
    // The administrator's names come with the company here, so unlike the bare company above this
    // save also writes a row in tPersonas and relates it with type 5.
    G::Registro empresa = nuevo("EMPRESA DEL SUR S.A.", "", "");
    empresa["NombAdmon"] = "ANA";
    empresa["ApPatAdmon"] = "SOL";
    empresa["ApMatAdmon"] = "LUNA";
    G::EstadoFicha e = estadoNuevo();
    ASSERT_EQ(graba(empresa, e).final, G::Final::Representante);
    EXPECT_TRUE(m_dialogos.mensajes().join('|').contains("debe dar de alta a la Persona Física"));
    EXPECT_EQ(filas("SELECT Nombre, ApellidoPaterno FROM tPersonas"), (QList<QVariantList>{{"ANA", "SOL"}}));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tRelCltesPers WHERE IdRelTipo = 5 AND ClaveCliente = '10000001'"), 1);
    // The customer row points to the administrator through the IdPersona given on insert, so both
    // writes have to agree on it.
    EXPECT_EQ(lee("10000001")["IdPersonaAdmon"].toInt(), valor("SELECT IdPersona FROM tPersonas").toInt());

    // The representative is a new record of the same window.
    e.altaPendiente = true;
    // The same state is used on purpose: it still holds the company's key, which is how the save
    // of LUIS knows whom to relate. Only the pending flag is raised again, for a new record.
    G::Registro rep = nuevo("LUIS");
    ASSERT_EQ(graba(rep, e).final, G::Final::Grabado);
    // Three rows result: person to company and company to person, both as default, then the person
    // with himself, not as default. They are read in order of insertion, so the order of the
    // writes is checked as well.
    EXPECT_EQ(filas("SELECT ClaveCliente, ClaveClienteRel, Predeterminado FROM tRelCltes ORDER BY IdRelClte"),
              (QList<QVariantList>{
                  {"10000002", "10000001", true}, {"10000001", "10000002", true}, {"10000002", "10000002", false}}));
    // The caller receives the company.
    EXPECT_EQ(e.claveEmpresaRep, "10000001");
    EXPECT_EQ(e.claveUsuario, "10000002");
    // The relation already exists from the save. Asking for it again succeeds and leaves the three
    // rows, so the call may be repeated.
    EXPECT_TRUE(G::RelacionaConEmpresa("10000002", "10000001"));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tRelCltes"), 3) << "an existing relation writes nothing";
}

TEST_F(GrabaClienteTest, UnNombreBloqueadoNoSeCambiaPeroSusOtrosDatosSi)
{
    G::Registro r = nuevo("PEDRO");
    G::EstadoFicha e = estadoNuevo();
    ASSERT_EQ(graba(r, e).final, G::Final::Grabado);
    // The name is listed only after the customer was saved, so the block is met for the first time
    // while editing.
    m_cribado.bloqueados << "PEDRO PEREZ LOPEZ";
    G::IniciaEdicion(r, e);
    r["Nombre"] = "PABLO";
    EXPECT_EQ(graba(r, e).final, G::Final::Detenido);
    // The message carries PEDRO and not PABLO: the name under which the customer was stored is the
    // one looked up. Otherwise typing another name would be enough to leave the list.
    EXPECT_EQ(m_dialogos.mensajes().last(),
              "Alerta Crítica\r\rEl Usuario: PEDRO PEREZ LOPEZ\rse encuentra en la Lista de Personas Bloqueadas. "
              "\r\rPor el Motivo o Programa: SANCION.\r\rNo es posible cambiar su Nombre o Apellidos.");
    EXPECT_EQ(lee("10000001")["Nombre"].toString(), "PEDRO");
    // With the stored name put back, the same record and state save normally, although the
    // customer is still on the list.
    r["Nombre"] = "PEDRO";
    r["Tel"] = "5550";
    EXPECT_EQ(graba(r, e).final, G::Final::Grabado);
    EXPECT_EQ(lee("10000001")["Tel"].toString(), "5550");
}

TEST_F(GrabaClienteTest, UnaEmpresaDeRiesgoMedioSinEstructuraLaPide)
{
    QStringList abiertas;
    // Takes the place of the corporate structure window and notes the key and name it was opened
    // with.
    m_grabacion.abreEstructuraCorp = [&](const QString &clave, const QString &nombre) {
        abiertas << clave + u' ' + nombre;
    };
    G::Registro r = nuevo("GRUPO SUR S.A.", "", "");
    r["ClaveSector"] = "2001"; // large operations allowed: no representative asked
    // Risk 101 is the medium level named in the expected message. The second company keeps the
    // risk that nuevo gives it, and the window is not opened again.
    r["ClaveRiesgo"] = "101";
    G::EstadoFicha e = estadoNuevo();
    ASSERT_EQ(graba(r, e).final, G::Final::Grabado);
    EXPECT_TRUE(m_dialogos.mensajes().contains("Debe agregar por lo menos una Persona de la Estructura Corporativa\ral "
                                               "tener un nivel de RIESGO MEDIO."));
    EXPECT_EQ(abiertas, QStringList{"10000001 GRUPO SUR S.A."});
    // Low risk asks for nothing.
    r = nuevo("GRUPO NORTE S.A.", "", "");
    r["ClaveSector"] = "2001";
    e = estadoNuevo();
    ASSERT_EQ(graba(r, e).final, G::Final::Grabado);
    EXPECT_EQ(abiertas.size(), 1);
}

TEST_F(GrabaClienteTest, UnCodigoPostalNacionalSoloPasaSiElCatalogoLoTieneYSinCatalogoSeDiceComoCargarlo)
{
    G::Catalogos nacional;
    nacional.ClavePaisDomic = "100";
    nacional.ClavePaisUIF = "MX";
    const G::ContextoValida completa{-1, false, QDate(2026, 12, 17)};
    G::Registro r = completo();
    r["CP"] = "44100";
    // Both refusals begin with the same sentence. The loading hint is added only when the
    // catalogue has nothing in it, so a wrong code is not mistaken for a catalogue still to be
    // loaded.
    const QString noEsta = "El Código Postal: 44100 no se encuentra en el Catálogo de SEPOMEX.";
    const QString sinCargar = noEsta + "\r\rEl Catálogo de Códigos Postales no ha sido cargado.\rCárguelo desde el "
                                       "menú Archivo, \"E. Actualizar Códigos Postales desde el Catálogo SEPOMEX...\"";
    G::Rechazo rechazo;

    // No catalogue at all: refused, never thrown.
    db::Database::close(db::names::ListaCPs);
    EXPECT_FALSE(G::ValidaDatos(r, nacional, completa, rechazo));
    EXPECT_EQ(rechazo.mensaje, sinCargar);
    EXPECT_EQ(rechazo.foco, G::Foco::CP);

    // Opened under the name that ValidaDatos looks up, on a store apart from the main test data: a
    // separate one on PostgreSQL, or a file in the test's folder on SQLite.
    const db::Database cps = db::Database::open(
        db::names::ListaCPs, dbtest::backend() == db::Backend::PostgreSQL
                                 ? dbtest::separateSpec(QStringLiteral("grabacps"))
                                 : db::ConnectionSpec::sqlite(m_carpeta.filePath(QStringLiteral("ListaCPs.db")), true));
    // The store may still have tables from an earlier run, so they are dropped and created empty.
    // An empty catalogue must give the same answer as no connection at all.
    for (const db::TableDef &t : esquema::tablas(db::names::ListaCPs))
        cps.dropTable(t.name);
    esquema::creaTablas(cps, db::names::ListaCPs);
    EXPECT_FALSE(G::ValidaDatos(r, nacional, completa, rechazo));
    EXPECT_EQ(rechazo.mensaje, sinCargar);

    // The postal code row refers to state 14 and municipality 039, so those two go in first. Only
    // 44110 is loaded: 44100 stays unknown, now without the hint.
    cps.exec("INSERT INTO tEstados (ClaveEstado, Estado) VALUES ('14', 'JALISCO')");
    cps.exec("INSERT INTO tMunicipios (ClaveEstado, ClaveMunicipio, Municipio) VALUES ('14', '039', 'GUADALAJARA')");
    cps.exec("INSERT INTO tCodigosPostales (CodigoPostal, Asentamiento, Ciudad, ClaveEstado, ClaveMunicipio) VALUES "
             "('44110', 'AMERICANA', 'GUADALAJARA', '14', '039')");
    EXPECT_FALSE(G::ValidaDatos(r, nacional, completa, rechazo));
    EXPECT_EQ(rechazo.mensaje, noEsta) << "a loaded catalogue without the code gives no hint";

    r["CP"] = "44110";
    EXPECT_TRUE(G::ValidaDatos(r, nacional, completa, rechazo)) << rechazo.mensaje.toStdString();
    // Connections are found by name, so this one is closed to keep its catalogue from being seen
    // by later tests.
    db::Database::close(db::names::ListaCPs);
}
