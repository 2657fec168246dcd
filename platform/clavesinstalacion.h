#pragma once
// The installation key (the file "Tavrin.key" beside the program, the same on every till of an
// installation) and what it protects: password settings, stored encrypted (AES-256-GCM) in the
// shared settings file, and the seal of records (HMAC-SHA-256).
//
// A protected value is bound to its setting's name (the name is the cipher's associated data),
// so a value copied from one setting into another does not open: whoever can write the shared
// settings file cannot move the database password into the mail password and read it on a
// mail server of his own. Values protected before that binding are still read, and the callers
// store them again bound (Desprotegido::porGuardar).

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

class ClaveInstalacion
{
public:
    static constexpr int Largo = 32;
    static constexpr const char *NombreArchivo = "Tavrin.key";
    // Marks a protected value: "enc1:" + base64(nonce | ciphertext | tag).
    static constexpr const char *Prefijo = "enc1:";

    // The name a value is bound to: the setting's section and key, in any letter case.
    static QString ajuste(const QString &seccion, const QString &clave);

    // Reads `carpeta`/Tavrin.key, first creating it (32 random bytes, mode 0600) when it is
    // missing. Nothing, and the reason in `mensaje`, when it cannot be read or created; a file of
    // the wrong size is reported, never replaced.
    static std::optional<ClaveInstalacion> abre(const QString &carpeta, QString *mensaje = nullptr);
    // A key from its 32 bytes; nothing for any other size.
    static std::optional<ClaveInstalacion> deBytes(const QByteArray &bytes);

    ClaveInstalacion(const ClaveInstalacion &) = default;
    ClaveInstalacion &operator=(const ClaveInstalacion &) = default;
    ~ClaveInstalacion();

    // The value to store for `plano` in the setting `ajuste` (see ajuste()): printable,
    // different on every call. Nothing only when the system cannot give random bytes or
    // encrypt (then `mensaje` says so).
    std::optional<QString> protege(const QString &plano, const QString &ajuste, QString *mensaje = nullptr) const;

    struct Desprotegido
    {
        bool ok = false;
        bool eraPlano = false; // stored without protection
        bool antiguo = false;  // protected before values were bound to their setting
        QString valor;
        QString mensaje; // when not ok
        // The caller should store the value again, protected and bound.
        bool porGuardar() const { return ok && (eraPlano || antiguo); }
    };
    // The clear value stored in the setting `ajuste`. A value without the prefix is taken as it
    // is, as a plain one; a protected value that was altered, protected under another key or
    // bound to another setting fails.
    Desprotegido desprotege(const QString &guardado, const QString &ajuste) const;

    static bool estaProtegido(const QString &valor);

    // HMAC-SHA-256 of `datos` under the installation key (32 bytes).
    QByteArray hmacSha256(const QByteArray &datos) const;

private:
    ClaveInstalacion() = default;
    std::array<unsigned char, Largo> clave_{};
};
