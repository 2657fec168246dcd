#pragma once
// The main program's settings as the generator reads them: where its database and shared
// settings file lie, the central link, and the passwords kept protected in the shared
// settings file. Nothing here writes a missing key into a file.

#include "common/manejadorini.h"

#include <QString>
#include <memory>
#include <optional>

struct TDEnlace
{
    QString sNombreBD;
    QString sURLServidor;
    QString sPssw;
};

// The main program's files, found from the working folder (the main program's folder) as
// the main program finds them: the database folder is `DataBasePath` of `Tavrin.INI`,
// by default the folder "DataBase" there; the main database is the one the main program's
// alias names, as its data module settles it at its start.
struct TRutasTavrin
{
    QString sRutaINI;    // Tavrin.INI
    QString sCarpetaBD;  // the database folder
    QString sRutaBD;     // the main database file, when it is a file
    QString sServidorBD; // the alias's value, when the main database is on a server
    QString sRutaZEL;    // the shared settings file

    bool EnServidor() const { return !sServidorBD.isEmpty(); }

    static TRutasTavrin Busca(const QString &sCarpetaTrabajo);
    static inline const QString NombreBD = QStringLiteral("Tavrin.db");
    // The main program's alias of its main database (section Aliases of Tavrin.INI).
    static inline const QString AliasBD = QStringLiteral("TavrinDb");
    static inline const QString NombreINI = QStringLiteral("Tavrin.INI");
    static inline const QString NombreZEL = QStringLiteral("Pravedb.zel");
};

class ITavrinIT
{
public:
    virtual ~ITavrinIT() = default;
    virtual QString EmpActiva() const = 0;
    virtual TDEnlace DatosEnlace() const = 0;
};

class TTavrinIT : public TInterfacedPadre, public ITavrinIT
{
public:
    // `sCarpetaClave`: where the installation key lies (the program's folder); without it
    // the central link's password is not read.
    TTavrinIT(const QString &sRutaINI, const QString &sRutaZEL, const QString &sCarpetaClave = {});

    QString EmpActiva() const override;
    // The central link of section Control; its password is read through the protection.
    TDEnlace DatosEnlace() const override;

    // A password setting of section Control of the shared settings file, in clear, opened
    // with the installation key. A missing key is an empty text; a value
    // found unprotected is taken and stored protected. Nothing, and the reason in
    // `sError`, when the key file or the protected value cannot be read.
    std::optional<QString> DameSecreto(const QString &sClave, QString *sError = nullptr) const;

    static inline const QString SeccionControl = QStringLiteral("Control");

private:
    // A setting read without writing anything back; empty when missing.
    static QString Lee(IManejadorINI &ini, const QString &sSeccion, const QString &sClave);

    IManejadorINIPtr F_INI;
    IManejadorINIPtr F_ZEL;
    QString F_sCarpetaClave;
};
