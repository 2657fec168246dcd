// The preferences: the reader of both settings files, the few writers other windows use,
// and the password settings, which rest protected under the installation key.

#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/consultasistema.h"
#include "core/datamain.h"
#include "platform/clavesinstalacion.h"

#include <QLoggingCategory>

// Fills Pref from two settings files, one shared and one belonging to the computer, and writes
// changed settings back to the shared one. LeePreferencias gathers the keys into a fresh record,
// keeping a default wherever a read fails, and then replaces Pref in one step. Passwords take
// their own path: LeeClaveProtegida undoes their protection on reading and formaProtegida applies
// it before writing. Both file pointers must be set before LeePreferencias does anything. Some
// writers throw IniFileError to their caller; those built on grabaYAvisa show the error themselves
// and, after a successful write, send the change notice.
Q_LOGGING_CATEGORY(lcPreferencias, "tavrin.datamain.preferencias")

namespace {

const QString kControl = QStringLiteral("Control");
// The whole content of the notice: it does not say which key changed, so a receiver cannot tell
// from it what to refresh.
const QString kAvisoPreferencias = QStringLiteral("Cambio en Prefer");

// The readers give the default when the file cannot be read, so that a damaged settings
// file leaves the program on its defaults instead of stopping it; the log says why.
template <typename T, typename Lectura>
T leeSeguro(const TIniFile &ini, const QString &clave, const T &defecto, Lectura lectura)
{
    // Only IniFileError is turned into the default; any other exception passes through to the
    // caller. T is deduced from `defecto` alone, so that argument fixes the result type and the
    // value from `lectura` is converted to it.
    try {
        return lectura();
    } catch (const IniFileError &e) {
        // The log names the key and the file but not the value, which matters because password
        // keys are read through here too.
        qCWarning(lcPreferencias).noquote()
            << "No se pudo leer" << clave << "de" << ini.FileName() << ":" << e.mensaje();
        return defecto;
    }
}

// Each reads the key (of section Control unless another is given) into `valor`, which
// holds the default.
void lee(const TIniFile &ini, const QString &clave, int &valor, const QString &seccion = kControl)
{
    // `valor` is both the fallback and the target. The reading finishes before the assignment, so
    // a failed read puts the same value back. The overload is picked by the type of the variable
    // passed, so changing a member of Preferencias from int to QString also changes how its text
    // is read.
    valor = leeSeguro(ini, clave, valor, [&] { return ini.ReadInteger(seccion, clave, valor); });
}

void lee(const TIniFile &ini, const QString &clave, double &valor)
{
    // Decimal keys are read from Control only; this overload takes no section, unlike the int and
    // QString ones.
    valor = leeSeguro(ini, clave, valor, [&] { return ini.ReadFloat(kControl, clave, valor); });
}

void lee(const TIniFile &ini, const QString &clave, QString &valor, const QString &seccion = kControl)
{
    // The section given here does not reach the warning in leeSeguro, so a failure on a key name
    // used in two sections logs the same key for both.
    valor = leeSeguro(ini, clave, valor, [&] { return ini.ReadString(seccion, clave, valor); });
}

// A date key: empty or missing gives no date; a text that is not a date gives no date, or
// yesterday for the keys whose readers take that as "not done today".
QDate leeFecha(const TIniFile &ini, const QString &clave, bool ayerSiNoEsFecha = false)
{
    // The key is read first as text because a date read alone cannot tell an empty entry from a
    // malformed one: both would come back as an invalid QDate. A read that fails also counts as
    // empty here, so it gives no date even when `ayerSiNoEsFecha` is set.
    const QString texto = leeSeguro(ini, clave, QString(), [&] { return ini.ReadString(kControl, clave, QString()); });
    if (texto.isEmpty())
        return {};
    const QDate fecha = leeSeguro(ini, clave, QDate(), [&] { return ini.ReadDate(kControl, clave, QDate()); });
    if (fecha.isValid())
        return fecha;
    // With the flag set, a text such as "abc" read on 10 March gives 9 March; without it, the
    // result is an invalid QDate.
    return ayerSiNoEsFecha ? QDate::currentDate().addDays(-1) : QDate();
}

} // namespace

// Keys listed here are protected by GrabaClavesControl and GrabaPreferencia before they reach the
// file. Reading does not consult the list, so a key added here must also be read through
// LeeClaveProtegida, or its reader will receive the protected text instead of the password.
const QStringList &Preferencias::clavesSecretas()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const QStringList claves = {QStringLiteral("DataBasePass"), QStringLiteral("PassQeQ"),
                                       QStringLiteral("PassCert"), QStringLiteral("CvePAC"), QStringLiteral("SQLUPS"),
                                       QStringLiteral("PassFrom"), QStringLiteral("PassMail"),
                                       // the PEP web service's test account
                                       QStringLiteral("UsrQeQPrueba"), QStringLiteral("PassQeQPrueba")};
    return claves;
}

bool Preferencias::esSecreta(const QString &clave)
{
    // Case is ignored, so "passmail" is treated as the secret PassMail and does not get written in
    // the clear because of its spelling.
    return clavesSecretas().contains(clave, Qt::CaseInsensitive);
}

// ---- password settings ----------------------------------------------------------------

QString TdmMain::LeeClaveProtegida(const QString &clave)
{
    // Every failure in this method ends in an empty string, the same result as a password that was
    // not set. A caller cannot tell them apart; except for the missing file, the reason is found
    // only in the log.
    if (!m_iniPravedb)
        return {};
    const TIniFile &ini = *m_iniPravedb;
    const QString guardado =
        leeSeguro(ini, clave, QString(), [&] { return ini.ReadString(kControl, clave, QString()); });
    if (guardado.isEmpty())
        return {};

    if (!ClaveInstalacion::estaProtegido(guardado)) {
        // A value written by hand or by an older version: taken as it is, then put away protected.
        try {
            // A read can therefore write to the shared file. The call throws IniFileError both
            // when the value cannot be protected and when the file cannot be written; catching it
            // here lets the password just read still be used, and the next read tries again.
            GrabaClaveProtegida(clave, guardado);
        } catch (const IniFileError &e) {
            qCWarning(lcPreferencias).noquote() << "La contraseña" << clave << "sigue sin proteger:" << e.mensaje();
        }
        return guardado;
    }
    QString motivo;
    const std::optional<ClaveInstalacion> llave = ClaveInstalacion::abre(RutaAplicacion, &motivo);
    if (!llave) {
        qCWarning(lcPreferencias).noquote() << "No se puede leer la contraseña" << clave << ":" << motivo;
        return {};
    }
    // The setting's identity is made from the section and the key, exactly as formaProtegida makes
    // it when protecting. Both sides have to build it the same way, so a renamed key or section
    // needs its password entered again or converted.
    const ClaveInstalacion::Desprotegido valor = llave->desprotege(guardado, ClaveInstalacion::ajuste(kControl, clave));
    if (!valor.ok) {
        qCWarning(lcPreferencias).noquote() << "No se puede leer la contraseña" << clave << ":" << valor.mensaje;
        return {};
    }
    // The value has already been recovered at this point, so a failure to store the new form is
    // only logged and the password is still returned.
    if (valor.porGuardar()) {
        // Protected by an older version, without its setting's name: stored again bound to it.
        try {
            GrabaClaveProtegida(clave, valor.valor);
        } catch (const IniFileError &e) {
            qCWarning(lcPreferencias).noquote()
                << "La contraseña" << clave << "sigue en la forma anterior:" << e.mensaje();
        }
    }
    return valor.valor;
}

namespace {

// What the file holds for a password: its protected form (an empty one stays empty).
QString formaProtegida(const QString &carpetaLlave, const QString &clave, const QString &valor)
{
    // An empty password is settled before the installation key is opened, so a password can be
    // cleared even when that key is not available.
    if (valor.isEmpty())
        return {};
    QString motivo;
    // `motivo` is filled by whichever step fails, opening the key or protecting the value, and
    // ends up in the single exception below.
    const std::optional<ClaveInstalacion> llave = ClaveInstalacion::abre(carpetaLlave, &motivo);
    const std::optional<QString> protegido =
        llave ? llave->protege(valor, ClaveInstalacion::ajuste(kControl, clave), &motivo) : std::nullopt;
    // Reported as IniFileError so that callers handle it in the same catch as a failed write.
    // Throwing, rather than returning the plain text, is what keeps an unprotected password out of
    // the file.
    if (!protegido)
        throw IniFileError(QStringLiteral("No se pudo proteger la contraseña %1: %2").arg(clave, motivo));
    return *protegido;
}

} // namespace

// Writes one password and throws IniFileError if there is no shared file, the protection fails or
// the write fails. It neither updates Pref nor sends the change notice; both are left to the
// caller.
void TdmMain::GrabaClaveProtegida(const QString &clave, const QString &valor)
{
    if (!m_iniPravedb)
        throw IniFileError(QStringLiteral("No se ha abierto el archivo de configuración compartido."));
    // The protected form is worked out as an argument, before WriteString starts, so a failed
    // protection leaves the stored value untouched.
    m_iniPravedb->WriteString(kControl, clave, formaProtegida(RutaAplicacion, clave, valor));
}

// Saves a group of Control keys, protecting those that esSecreta recognises and passing the others
// on unchanged. As with GrabaClaveProtegida, errors go to the caller, and Pref and the other
// computers are not told.
void TdmMain::GrabaClavesControl(const QList<std::pair<QString, QString>> &valores)
{
    if (!m_iniPravedb)
        throw IniFileError(QStringLiteral("No se ha abierto el archivo de configuración compartido."));
    // The full list is prepared before anything is written. If the third of five values cannot be
    // protected, the exception leaves here and none of the five reaches the file.
    QList<std::pair<QString, QString>> guardados;
    for (const auto &[clave, valor] : valores)
        guardados.append(
            {clave, Preferencias::esSecreta(clave) ? formaProtegida(RutaAplicacion, clave, valor) : valor});
    m_iniPravedb->WriteStrings(kControl, guardados);
}

// Returns the stored number, or 1 when there is none, and in that case also tries to store the 1
// so that later reads find it. Without a shared file it returns 1 and writes nothing.
int TdmMain::LeeCkSeFeRev()
{
    const QString clave = QStringLiteral("CkSeFeRev");
    if (!m_iniPravedb)
        return 1;
    const TIniFile &z = *m_iniPravedb;
    // -1 stands for "no value": a missing key, a failed read and a stored -1 all lead to the write
    // below. A stored 0 is a real value and is returned as 0.
    const int valor = leeSeguro(z, clave, -1, [&] { return z.ReadInteger(kControl, clave, -1); });
    if (valor != -1)
        return valor;
    try {
        m_iniPravedb->WriteInteger(kControl, clave, 1);
    } catch (const IniFileError &e) {
        qCWarning(lcPreferencias).noquote() << "No se pudo escribir" << clave << ":" << e.mensaje();
    }
    return 1;
}

// Saves the mail settings to the shared file and then to Pref, so this computer uses them without
// reading the file again. Errors are thrown to the caller, and no change notice is sent from here.
void TdmMain::GrabaConfigCorreo(const QString &dirMail, const QString &smtpDir, const QString &portDir,
                                const QString &passFrom)
{
    if (!m_iniPravedb)
        throw IniFileError(QStringLiteral("No se ha abierto el archivo de configuración compartido."));
    // The password goes first: one that cannot be protected leaves the file as it was.
    GrabaClaveProtegida(QStringLiteral("PassFrom"), passFrom);
    m_iniPravedb->WriteString(kControl, QStringLiteral("DirMail"), dirMail);
    m_iniPravedb->WriteString(kControl, QStringLiteral("SMTPDir"), smtpDir);
    m_iniPravedb->WriteString(kControl, QStringLiteral("PortDir"), portDir);
    // Memory is changed only after the four writes have succeeded, so an exception leaves Pref
    // with its earlier values. PassFrom is kept here in its plain form, as LeePreferencias also
    // leaves it.
    Pref.DirMail = dirMail;
    Pref.SMTPDir = smtpDir;
    Pref.PortDir = portDir;
    Pref.PassFrom = passFrom;
}

// ---- the reader -----------------------------------------------------------------------

void TdmMain::LeePreferencias()
{
    // Both files are required: if either is missing, Pref keeps whatever it held before.
    if (!m_iniPravedb || !m_iniTavrin)
        return;
    const TIniFile &z = *m_iniPravedb;
    // Reading into a fresh record, not into Pref, means that a key removed from the file returns
    // to its default instead of keeping the value of the previous read.
    Preferencias p; // every member starts at its default
    // Unlike lee, this assigns whatever comes back, so a password that is missing or cannot be
    // read becomes empty and a default set in Preferencias would not survive.
    const auto secreto = [this](QString &valor, const QString &clave) { valor = LeeClaveProtegida(clave); };

    lee(z, QStringLiteral("Leyenda"), p.Leyenda);
    lee(z, QStringLiteral("DiasPlazo"), p.DiasPlazo);
    lee(z, QStringLiteral("PausaPrn"), p.PausaPrn);
    lee(z, QStringLiteral("PausaShowRpt"), p.PausaShowRpt);
    lee(z, QStringLiteral("ShowCorte"), p.ShowCorte);
    lee(z, QStringLiteral("ValExiNomb"), p.ValExiNomb);
    lee(z, QStringLiteral("PorcPIni"), p.PorcPIni);
    lee(z, QStringLiteral("PorcPromClte"), p.PorcPromClte);
    lee(z, QStringLiteral("NivelUnPorc"), p.NivelUnPorc);
    lee(z, QStringLiteral("UseKorvelDB"), p.UseKorvelDB);
    lee(z, QStringLiteral("UseQeQDB"), p.UseQeQDB);
    lee(z, QStringLiteral("SvrQeQ"), p.SvrQeQ);
    lee(z, QStringLiteral("UsrQeQ"), p.UsrQeQ);
    secreto(p.PassQeQ, QStringLiteral("PassQeQ"));
    lee(z, QStringLiteral("DebQeQ"), p.DebQeQ);
    lee(z, QStringLiteral("UseSATdb"), p.UseSATdb);
    lee(z, QStringLiteral("SATPreInu"), p.SATPreInu);
    lee(z, QStringLiteral("LetDespRFC"), p.LetDespRFC);
    lee(z, QStringLiteral("PuntRsRef"), p.PuntRsRef);
    lee(z, QStringLiteral("PedirAutoriz"), p.PedirAutoriz);
    lee(z, QStringLiteral("ReportarDocto"), p.ReportarDocto);
    lee(z, QStringLiteral("EnvCodAut"), p.EnvCodAut);
    lee(z, QStringLiteral("CajTCamb"), p.CajTCamb);
    lee(z, QStringLiteral("AutorResCanc"), p.AutorResCanc);
    lee(z, QStringLiteral("AutorESCaj"), p.AutorESCaj);
    lee(z, QStringLiteral("PermCambCj"), p.PermCambCj);
    lee(z, QStringLiteral("TimeRetCompra"), p.TimeRetCompra);
    lee(z, QStringLiteral("CorteDefinitivo"), p.CorteDefinitivo);
    lee(z, QStringLiteral("PeriodoReporteRelevantes"), p.PeriodoReporteRelevantes);
    lee(z, QStringLiteral("PeriodoReporteInusuales"), p.PeriodoReporteInusuales);
    lee(z, QStringLiteral("ImprDirAngosto"), p.ImprDirAngosto);
    lee(z, QStringLiteral("ShowListaCV"), p.ShowListaCV);
    lee(z, QStringLiteral("ShowHora"), p.ShowHora);
    lee(z, QStringLiteral("RecAutVArt"), p.RecAutVArt);
    lee(z, QStringLiteral("MargIzq"), p.MargIzq);
    lee(z, QStringLiteral("MargSup"), p.MargSup);
    lee(z, QStringLiteral("MargLat"), p.MargLat);
    lee(z, QStringLiteral("ExtrHorz"), p.ExtrHorz);
    lee(z, QStringLiteral("ExtrVert"), p.ExtrVert);
    lee(z, QStringLiteral("IdAlto"), p.IdAlto);
    lee(z, QStringLiteral("IdAncho"), p.IdAncho);
    lee(z, QStringLiteral("NumHorz"), p.NumHorz);
    lee(z, QStringLiteral("NumVert"), p.NumVert);
    lee(z, QStringLiteral("IncAut"), p.IncAut);
    lee(z, QStringLiteral("ImgFondo"), p.ImgFondo);
    // When the read leaves the name empty, the default is taken from a newly built Preferencias,
    // which keeps that value defined in one place.
    if (p.ImgFondo.isEmpty())
        p.ImgFondo = Preferencias().ImgFondo;
    p.FecUltCierreCltes = leeFecha(z, QStringLiteral("FecUltCierreCltes"));
    p.FecUltCierreCompany = leeFecha(z, QStringLiteral("FecUltCierreCompany"));
    // For these two keys a damaged text becomes yesterday, while an empty entry stays without a
    // date. The difference matters because GrabaFecUltCotiza stores an empty text for an invalid
    // date.
    p.FecUltCotiza = leeFecha(z, QStringLiteral("FecUltCotiza"), true);
    p.FecUltChkAct = leeFecha(z, QStringLiteral("FecUltChkAct"), true);
    lee(z, QStringLiteral("IndLstSQLChk"), p.IndLstSQLChk);
    lee(z, QStringLiteral("NombRFC"), p.NombRFC);
    lee(z, QStringLiteral("FillCveClt"), p.FillCveClt);
    lee(z, QStringLiteral("PlazoDM"), p.PlazoDM);
    lee(z, QStringLiteral("IncDiaIni"), p.IncDiaIni);
    lee(z, QStringLiteral("BoletasFoliadas"), p.BoletasFoliadas);
    lee(z, QStringLiteral("ForzaInteresesNoCob"), p.ForzaInteresesNoCob);
    lee(z, QStringLiteral("DiasLiq"), p.DiasLiq);
    lee(z, QStringLiteral("ComDiaCheq"), p.ComDiaCheq);
    lee(z, QStringLiteral("ComMenCheq"), p.ComMenCheq);
    lee(z, QStringLiteral("PzoCheque"), p.PzoCheque);
    lee(z, QStringLiteral("PzoDMCheq"), p.PzoDMCheq);
    lee(z, QStringLiteral("DesglosarIvaPagos"), p.DesglosarIvaPagos);
    lee(z, QStringLiteral("ContGenInt"), p.ContGenInt);
    lee(z, QStringLiteral("PorcAvaluo"), p.PorcAvaluo);
    lee(z, QStringLiteral("ImgMode"), p.ImgMode);
    lee(z, QStringLiteral("ExigeDesgl"), p.ExigeDesgl);
    lee(z, QStringLiteral("ExigDesDoc"), p.ExigDesDoc);
    lee(z, QStringLiteral("SwDesglose"), p.SwDesglose);
    lee(z, QStringLiteral("IncluirCajeroCV"), p.IncluirCajeroCV);
    lee(z, QStringLiteral("EmpenosArranque"), p.EmpenosArranque);
    lee(z, QStringLiteral("AutorReImp"), p.AutorReImp);
    lee(z, QStringLiteral("ReImpResp"), p.ReImpResp);
    lee(z, QStringLiteral("RepsVerCajero"), p.RepsVerCajero);
    lee(z, QStringLiteral("RepsVerCajUts"), p.RepsVerCajUts);
    lee(z, QStringLiteral("ExisVerCajero"), p.ExisVerCajero);
    lee(z, QStringLiteral("ImpCapComp"), p.ImpCapComp);
    lee(z, QStringLiteral("ImpCapVent"), p.ImpCapVent);
    lee(z, QStringLiteral("ShowVentanaCambio"), p.ShowVentanaCambio);
    lee(z, QStringLiteral("ShowRecepCambCV"), p.ShowRecepCambCV);
    lee(z, QStringLiteral("CapOrdCajero"), p.CapOrdCajero);
    lee(z, QStringLiteral("NumPoliza"), p.NumPoliza);
    lee(z, QStringLiteral("IVA"), p.IVA);
    lee(z, QStringLiteral("NombIVA"), p.NombIVA);
    lee(z, QStringLiteral("OpsInuMes"), p.OpsInuMes);
    lee(z, QStringLiteral("DiasOpsInu"), p.DiasOpsInu);
    lee(z, QStringLiteral("PedirPerfilIni"), p.PedirPerfilIni);
    lee(z, QStringLiteral("CreaPerfilIni"), p.CreaPerfilIni);
    lee(z, QStringLiteral("FecActLstBloq"), p.FecActLstBloq);
    lee(z, QStringLiteral("FecActPEPsZut"), p.FecActPEPsZut);
    lee(z, QStringLiteral("FecActSAT"), p.FecActSAT);
    lee(z, QStringLiteral("ClaveOrder"), p.ClaveOrder);
    lee(z, QStringLiteral("PermBloqs"), p.PermBloqs);
    lee(z, QStringLiteral("PermOpsBloqs"), p.PermOpsBloqs);
    lee(z, QStringLiteral("DownListaONU"), p.DownListaONU);
    lee(z, QStringLiteral("ChkUsrActListas"), p.ChkUsrActListas);
    lee(z, QStringLiteral("AddDeclaraCV"), p.AddDeclaraCV);
    lee(z, QStringLiteral("TxtDeclara"), p.TxtDeclara);
    lee(z, QStringLiteral("OfacSite"), p.OfacSite);
    lee(z, QStringLiteral("UtiLiIdInu"), p.UtiLiIdInu);
    lee(z, QStringLiteral("DescEmpe"), p.DescEmpe);
    lee(z, QStringLiteral("TipoBonifPromo"), p.TipoBonifPromo);
    lee(z, QStringLiteral("FecVigProm"), p.FecVigProm);
    lee(z, QStringLiteral("PzoPagos"), p.PzoPagos);
    lee(z, QStringLiteral("DivisaDoctoDefault"), p.DivisaDoctoDefault);
    lee(z, QStringLiteral("ComisCambCheqDefault"), p.ComisCambCheqDefault);
    p.FecUltExportCltes = leeFecha(z, QStringLiteral("FecUltExportCltes"));
    lee(z, QStringLiteral("OpenBoxPrg"), p.OpenBoxPrg);
    lee(z, QStringLiteral("PermsEmpenos"), p.PermsEmpenos);
    lee(z, QStringLiteral("PermCajeroCierre"), p.PermCajeroCierre);
    lee(z, QStringLiteral("ExigeDocto"), p.ExigeDocto);
    lee(z, QStringLiteral("ArchivoCertifDig"), p.ArchivoCertifDig);
    lee(z, QStringLiteral("KeyCertifDig"), p.KeyCertifDig);
    secreto(p.PassCert, QStringLiteral("PassCert"));
    lee(z, QStringLiteral("eMailCFDI"), p.eMailCFDI);
    lee(z, QStringLiteral("CFDIUsarPAC"), p.CFDIUsarPAC);
    lee(z, QStringLiteral("UsrPAC"), p.UsrPAC);
    secreto(p.CvePAC, QStringLiteral("CvePAC"));
    lee(z, QStringLiteral("LogoCFDI"), p.LogoCFDI);
    lee(z, QStringLiteral("CajaCFDI"), p.CajaCFDI);
    lee(z, QStringLiteral("CFDIServerRoP"), p.CFDIServerRoP);
    lee(z, QStringLiteral("CFDIShowProces"), p.CFDIShowProces);
    lee(z, QStringLiteral("RFCPruebaPAC"), p.RFCPruebaPAC);
    lee(z, QStringLiteral("RFCPruebaEmisor"), p.RFCPruebaEmisor);
    lee(z, QStringLiteral("UseSQL"), p.UseSQL);
    lee(z, QStringLiteral("SQLServerName"), p.SQLServerName);
    lee(z, QStringLiteral("SQLDBName"), p.SQLDBName);
    lee(z, QStringLiteral("SQLDSNName"), p.SQLDSNName);
    lee(z, QStringLiteral("SQLUID"), p.SQLUID);
    secreto(p.SQLUPS, QStringLiteral("SQLUPS"));
    lee(z, QStringLiteral("SQLReen"), p.SQLReen);
    lee(z, QStringLiteral("SQLReenTim"), p.SQLReenTim);
    // Only negative values are replaced: -5 becomes the default, while 0 is accepted as it stands.
    if (p.SQLReenTim < 0)
        p.SQLReenTim = Preferencias().SQLReenTim;
    lee(z, QStringLiteral("DirMail"), p.DirMail);
    lee(z, QStringLiteral("SMTPDir"), p.SMTPDir);
    lee(z, QStringLiteral("PortDir"), p.PortDir);
    secreto(p.PassFrom, QStringLiteral("PassFrom"));
    lee(z, QStringLiteral("RecMail"), p.RecMail);
    lee(z, QStringLiteral("PopDir"), p.PopDir);
    lee(z, QStringLiteral("CtaMail"), p.CtaMail);
    secreto(p.PassMail, QStringLiteral("PassMail"));
    lee(z, QStringLiteral("AvisExpe"), p.AvisExpe);
    lee(z, QStringLiteral("VencExp"), p.VencExp);
    lee(z, QStringLiteral("VencIdent"), p.VencIdent);
    lee(z, QStringLiteral("AvisAlert"), p.AvisAlert);
    lee(z, QStringLiteral("DiaPInu"), p.DiaPInu);
    lee(z, QStringLiteral("TDiaPInu"), p.TDiaPInu);
    lee(z, QStringLiteral("DiaRInu"), p.DiaRInu);
    lee(z, QStringLiteral("TDiaRInu"), p.TDiaRInu);
    lee(z, QStringLiteral("DiaRPre"), p.DiaRPre);
    lee(z, QStringLiteral("TDiaRPre"), p.TDiaRPre);
    lee(z, QStringLiteral("ShwPosDesglosada"), p.ShwPosDesglosada);
    lee(z, QStringLiteral("ClaveSector"), p.ClaveSector);
    // Handled differently from ImgFondo: here the default is also written to the shared file, so
    // the key is filled in for whoever reads it next. A failed write is logged and the default
    // still applies to this run.
    if (p.ClaveSector.isEmpty()) {
        p.ClaveSector = Preferencias().ClaveSector;
        try {
            m_iniPravedb->WriteString(kControl, QStringLiteral("ClaveSector"), p.ClaveSector);
        } catch (const IniFileError &e) {
            qCWarning(lcPreferencias).noquote() << "No se pudo escribir ClaveSector:" << e.mensaje();
        }
    }
    lee(z, QStringLiteral("SucPoliz"), p.SucPoliz);

    // Keys of other routines.
    lee(z, QStringLiteral("CpyDbPAnt"), p.CpyDbPAnt);
    lee(z, QStringLiteral("UpdateDtSist"), p.UpdateDtSist);
    p.CkSeFe = leeFecha(z, QStringLiteral("CkSeFe"));
    lee(z, QStringLiteral("ImgAbout"), p.ImgAbout);
    lee(z, QStringLiteral("UpdateCvePaisesUIF"), p.UpdateCvePaisesUIF);
    lee(z, QStringLiteral("PrimTrimCQ"), p.PrimTrimCQ);
    lee(z, QStringLiteral("PrimYearCQ"), p.PrimYearCQ);
    lee(z, QStringLiteral("TrimEspecial"), p.TrimEspecial);
    lee(z, QStringLiteral("YearEspecial"), p.YearEspecial);
    lee(z, QStringLiteral("ValorEspecial"), p.ValorEspecial);
    lee(z, QStringLiteral("FechaEspecial"), p.FechaEspecial);
    // These two paths live outside Control. The section must stay the same as the one
    // GrabaRutaExterna writes to, or saved paths would not be read back.
    const QString externos = QStringLiteral("External");
    lee(z, QStringLiteral("RutaActKorvelDb"), p.RutaActKorvelDb, externos);
    lee(z, QStringLiteral("RutaBuscKorvelDb"), p.RutaBuscKorvelDb, externos);
    const QString reportes = QStringLiteral("InfoReportes");
    lee(z, QStringLiteral("IncCompDllsRelev"), p.IncCompDllsRelev, reportes);
    lee(z, QStringLiteral("TipoOpInuUsr"), p.TipoOpInuUsr, reportes);
    lee(z, QStringLiteral("TipoOpPreoc"), p.TipoOpPreoc, reportes);

    // The computer's own file.
    const TIniFile &t = *m_iniTavrin;
    lee(t, QStringLiteral("BrincarLineas"), p.BrincarLineas);
    lee(t, QStringLiteral("PrintDirect"), p.PrintDirect);
    lee(t, QStringLiteral("ChatLinea"), p.ChatLinea);
    lee(t, QStringLiteral("EnvCNBVWebPage"), p.EnvCNBVWebPage);
    lee(t, QStringLiteral("CopyDBTarget"), p.CopyDBTarget);
    lee(t, QStringLiteral("CopyTarget"), p.CopyTarget);
    lee(t, QStringLiteral("TargetOrds"), p.TargetOrds);
    lee(t, QStringLiteral("ArchSucOrigFile"), p.ArchSucOrigFile);
    // Both selections use the key LastSel and are told apart only by their section, so leaving out
    // the last argument would read both from Control.
    lee(t, QStringLiteral("LastSel"), p.ImpOrdsFmtsLastSel, QStringLiteral("ImpOrdsFmts"));
    lee(t, QStringLiteral("LastSel"), p.ExpOpsFmtsLastSel, QStringLiteral("ExpOpsFmts"));
    // Written on each complete read, whatever the file held before. The error is caught here
    // because an exception would leave the method before Pref is assigned and lose everything read
    // so far.
    try {
        m_iniTavrin->WriteInteger(kControl, QStringLiteral("VerTipo"), 1);
    } catch (const IniFileError &e) {
        qCWarning(lcPreferencias).noquote() << "No se pudo escribir VerTipo:" << e.mensaje();
    }

    Pref = p;
    // Goes back to false with each complete read, so a true value set earlier does not outlast a
    // reload of the preferences.
    BaseCentralDisponible = false;
    // The central link's password stays in the protected form the file holds and is read back
    // only to connect.
    SQLUPS = leeSeguro(z, QStringLiteral("SQLUPS"), QString(),
                       [&] { return z.ReadString(kControl, QStringLiteral("SQLUPS"), QString()); });
}

// ---- writers --------------------------------------------------------------------------

namespace {

// One key changed, then every computer is told to read the preferences again. A file that
// cannot be written is said so, and nobody is told of a change that did not happen.
template <typename Escritura> void grabaYAvisa(TdmMain &dm, const QString &clave, Escritura escritura)
{
    // `escritura` must report failure by throwing IniFileError. It may also update Pref after its
    // write, since a throw skips the rest of it and memory then stays in step with the file.
    try {
        escritura();
    } catch (const IniFileError &e) {
        qCWarning(lcPreferencias).noquote() << "No se pudo grabar" << clave << ":" << e.mensaje();
        DialogService::actual().mensaje(e.mensaje(), TipoMensaje::Advertencia);
        return;
    }
    // Sent after the write has finished, so a computer that reads the file on receiving the notice
    // finds the new value.
    dm.AvisaCambioPreferencias();
}

} // namespace

void TdmMain::AvisaCambioPreferencias()
{
    // A function set in `enlaces` replaces the ConsultaSistema call entirely; the notice goes out
    // by one route or the other, not both.
    if (enlaces.enviaAvisoATodas)
        enlaces.enviaAvisoATodas(kAvisoPreferencias);
    else
        ConsultaSistema::EnviaAvisoATodas(kAvisoPreferencias);
}

// Saves one Control key for another window and announces it. `esEntero` decides which of `texto`
// and `entero` is used, and the other is ignored. Pref is not changed here, and without a shared
// file the call returns with no message.
void TdmMain::GrabaPreferencia(const QString &clave, bool esEntero, const QString &texto, int entero)
{
    if (!m_iniPravedb)
        return;
    grabaYAvisa(*this, clave, [&] {
        // The integer case is tested first, so a password must be passed as text to reach the
        // protected branch. If it cannot be protected, the IniFileError is shown by grabaYAvisa
        // like any write error, and no notice is sent.
        if (esEntero)
            m_iniPravedb->WriteInteger(kControl, clave, entero);
        else if (Preferencias::esSecreta(clave))
            GrabaClaveProtegida(clave, texto);
        else
            m_iniPravedb->WriteString(kControl, clave, texto);
    });
}

// Saves a path in the External section and, for the two keys known here, updates the copy in Pref.
// Another key would be written and announced, but without any change in memory.
void TdmMain::GrabaRutaExterna(const QString &clave, const QString &ruta)
{
    if (!m_iniPravedb)
        return;
    grabaYAvisa(*this, clave, [&] {
        m_iniPravedb->WriteString(QStringLiteral("External"), clave, ruta);
        // Placed after the write inside the same function, so a write that throws leaves the old
        // path in Pref.
        if (clave == u"RutaActKorvelDb")
            Pref.RutaActKorvelDb = ruta;
        else if (clave == u"RutaBuscKorvelDb")
            Pref.RutaBuscKorvelDb = ruta;
    });
}

// Takes the number from Pref, so the caller must set Pref.NumPoliza before calling.
void TdmMain::GrabaNumPoliza()
{
    if (!m_iniPravedb)
        return;
    grabaYAvisa(*this, QStringLiteral("NumPoliza"),
                [&] { m_iniPravedb->WriteInteger(kControl, QStringLiteral("NumPoliza"), Pref.NumPoliza); });
}

// Stores the date that the caller has already placed in Pref.FecUltCotiza.
void TdmMain::GrabaFecUltCotiza()
{
    if (!m_iniPravedb)
        return;
    grabaYAvisa(*this, QStringLiteral("FecUltCotiza"), [&] {
        // An invalid date is stored as an empty text, which leeFecha reads back as no date. Any
        // other text that is not a date would be read back as yesterday.
        if (Pref.FecUltCotiza.isValid())
            m_iniPravedb->WriteDate(kControl, QStringLiteral("FecUltCotiza"), Pref.FecUltCotiza);
        else
            m_iniPravedb->WriteString(kControl, QStringLiteral("FecUltCotiza"), QString());
    });
}

// Gives the font of the bar from the computer's own file. The four outputs are set before the file
// is looked at, so they hold usable values even without it, and each key falls back separately: a
// section with only FSize=10 gives colour 0, Arial, style 1 and size 10.
void TdmMain::DameFuenteBarra(int &color, QString &nombre, short &estilo, int &tamano) const
{
    const QString barra = QStringLiteral("Barra");
    color = 0;
    nombre = QStringLiteral("Arial");
    estilo = 1;
    tamano = 12;
    if (!m_iniTavrin)
        return;
    const TIniFile &t = *m_iniTavrin;
    // lee needs an int it can change, and a short cannot be bound to that parameter, so the style
    // is read through this copy and converted back at the end.
    int estiloLeido = estilo;
    lee(t, QStringLiteral("FColor"), color, barra);
    lee(t, QStringLiteral("FName"), nombre, barra);
    lee(t, QStringLiteral("FStyle"), estiloLeido, barra);
    lee(t, QStringLiteral("FSize"), tamano, barra);
    estilo = short(estiloLeido);
}

// Tells whether a key of the shared file holds exactly the text of `valor`. Both sides are
// compared as text: a stored "1" matches the integer 1, but "01" does not.
bool TdmMain::MarcaTextoEs(const QString &seccion, const QString &clave, const QVariant &valor) const
{
    if (!m_iniPravedb)
        return false;
    const TIniFile &z = *m_iniPravedb;
    // A missing or unreadable key counts as empty text, so it matches a `valor` whose text is
    // empty. Without a shared file the answer is false even then.
    return leeSeguro(z, clave, QString(), [&] { return z.ReadString(seccion, clave, QString()); }) == valor.toString();
}
