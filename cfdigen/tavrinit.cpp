#include "cfdigen/tavrinit.h"

#include "common/inifile.h"
#include "platform/aliasstore.h"
#include "platform/clavesinstalacion.h"
#include "platform/rutas.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kMarcaNulo = QStringLiteral("%NULO%");
} // namespace

TRutasTavrin TRutasTavrin::Busca(const QString &sCarpetaTrabajo)
{
    const QDir trabajo(sCarpetaTrabajo);
    TRutasTavrin r;
    r.sRutaINI = trabajo.filePath(NombreINI);
    QString carpeta;
    try {
        carpeta = TIniFile(r.sRutaINI).ReadString(TTavrinIT::SeccionControl, QStringLiteral("DataBasePath"), QString());
    } catch (const IniFileError &e) {
        qWarning().noquote() << e.mensaje();
    }
    carpeta = carpeta.trimmed();
    const bool conCarpeta = !carpeta.isEmpty();
    // As the main program: an empty setting means the folder "DataBase" beside it; a
    // relative one is taken from its folder.
    carpeta =
        conCarpeta ? trabajo.absoluteFilePath(rutas::aLocal(carpeta)) : trabajo.filePath(QStringLiteral("DataBase"));
    r.sCarpetaBD = QDir::cleanPath(carpeta);
    const QDir bd(r.sCarpetaBD);
    r.sRutaZEL = bd.filePath(NombreZEL);

    // The data module keeps an alias that names a server, and one that names a file of the
    // database folder while DataBasePath is set; any other (missing, unreadable, another
    // folder) it points at the folder's Tavrin.db.
    std::optional<AliasDestino> alias;
    try {
        alias = AliasStore(r.sRutaINI).destino(AliasBD);
    } catch (const std::exception &e) {
        qWarning().noquote() << "CFDITavrin: alias" << AliasBD << ":" << e.what();
    }
    r.sRutaBD = bd.filePath(NombreBD);
    if (alias && alias->tipo == AliasDestino::Tipo::PostgreSQL) {
        r.sRutaBD.clear();
        r.sServidorBD = alias->valor();
    } else if (alias && conCarpeta) {
        const QString archivo = QDir::cleanPath(trabajo.absoluteFilePath(alias->ruta));
        if (QFileInfo(archivo).path() == r.sCarpetaBD)
            r.sRutaBD = archivo;
    }
    return r;
}

TTavrinIT::TTavrinIT(const QString &sRutaINI, const QString &sRutaZEL, const QString &sCarpetaClave)
    : F_INI(std::make_shared<TManejadorINI>(sRutaINI)), F_ZEL(std::make_shared<TManejadorINI>(sRutaZEL)),
      F_sCarpetaClave(sCarpetaClave)
{
}

QString TTavrinIT::Lee(IManejadorINI &ini, const QString &sSeccion, const QString &sClave)
{
    try {
        const QString valor = ini.DameParametro(sSeccion, sClave, kMarcaNulo);
        // The reader answers "nulo" for a missing key; a stored marker is empty as well.
        if (valor.compare(QStringLiteral("nulo"), Qt::CaseInsensitive) == 0 || valor == kMarcaNulo)
            return {};
        return valor;
    } catch (const IniFileError &e) {
        qWarning().noquote() << e.mensaje();
        return {};
    }
}

QString TTavrinIT::EmpActiva() const
{
    return Lee(*F_INI, SeccionControl, QStringLiteral("EmpresaActiva"));
}

TDEnlace TTavrinIT::DatosEnlace() const
{
    TDEnlace d;
    d.sNombreBD = Lee(*F_ZEL, SeccionControl, QStringLiteral("SQLDBName"));
    d.sURLServidor = Lee(*F_ZEL, SeccionControl, QStringLiteral("SQLServerName"));
    if (!F_sCarpetaClave.isEmpty()) {
        QString error;
        if (const auto clave = DameSecreto(QStringLiteral("SQLUPS"), &error))
            d.sPssw = *clave;
        else
            qWarning().noquote() << error;
    }
    return d;
}

std::optional<QString> TTavrinIT::DameSecreto(const QString &sClave, QString *sError) const
{
    const QString guardado = Lee(*F_ZEL, SeccionControl, sClave);
    if (guardado.isEmpty())
        return QString();
    QString mensaje;
    const auto clave = ClaveInstalacion::abre(F_sCarpetaClave, &mensaje);
    if (!clave) {
        if (sError)
            *sError = mensaje;
        return std::nullopt;
    }
    const QString ajuste = ClaveInstalacion::ajuste(SeccionControl, sClave);
    const ClaveInstalacion::Desprotegido d = clave->desprotege(guardado, ajuste);
    if (!d.ok) {
        if (sError)
            *sError = d.mensaje;
        return std::nullopt;
    }
    if (d.porGuardar()) {
        // Found in clear, or protected unbound, from an older installation: stored protected
        // and bound from now on.
        if (const auto protegido = clave->protege(d.valor, ajuste)) {
            try {
                F_ZEL->PonParametro(SeccionControl, sClave, *protegido);
            } catch (const IniFileError &e) {
                qWarning().noquote() << e.mensaje();
            }
        }
    }
    return d.valor;
}
