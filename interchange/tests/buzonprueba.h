#pragma once
// The mailbox of a test: a local SMTP server that takes the till's sender with its password,
// the mail window reading those settings, and the data module sending through that window, as
// the program's notices go out.

#include "core/datamain.h"
#include "interchange/correodatamain.h"
#include "interchange/envmail.h"
#include "platform/tests/smtpprueba.h"

#include <gtest/gtest.h>

class BuzonPrueba
{
public:
    const QString remitente = QStringLiteral("caja1@casa.example");
    const QString clave = QStringLiteral("Cl4ve-Secreta#9");
    ServidorSmtpPrueba servidor{{remitente, clave, {}, {}}};
    EnvioCorreoVentana envio;

    // Points the mail window and the data module at the server; the test undoes it.
    void instala()
    {
        ASSERT_TRUE(servidor.iniciado()) << servidor.error().toStdString();
        TfrmEnviaMail::PonFuenteConfig([this] {
            return ConfigCorreo{remitente, QStringLiteral("127.0.0.1"), servidor.puertoTexto(), clave};
        });
        DataMain::instalaEnvioCorreo(&envio);
    }
};
