#pragma once
// The screening's tests: a data module whose main database holds the black list and the
// compliance work tables, with the three list databases beside it (SQLite files, or
// PostgreSQL databases of their own with TAVRIN_TEST_BACKEND=postgresql), the screening
// installed, a scripted dialog service, and builders of list rows.

#include "common/testing/scripteddialogs.h"
#include "compliance/screening/cribado.h"
#include "core/datamain.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace crtest {

// The parts of a person the screening is given.
struct Persona
{
    Persona(const QString &n = {}, const QString &p = {}, const QString &m = {}, const QString &r = {},
            const QString &i = {}, int b = 0, const QString &d = {})
        : nombre(n), paterno(p), materno(m), rfc(r), ident(i), banco(b), docto(d)
    {
    }
    QString nombre, paterno, materno, rfc, ident;
    int banco;
    QString docto;
};

// The one row each downloaded list holds from the start of every test.
inline const QString kFilaDeListaCargada = QStringLiteral("FILA DE LISTA YA CARGADA");
inline const QString kRfcDeListaCargada = QStringLiteral("ZZZZ991231ZZ9");

class CribadoTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Whether the downloaded lists start with their one row (the list updates' tests start empty).
    virtual bool conListasCargadas() const { return true; }

    // ---- list rows ----
    // A row of tPersonasRiesgo: downloaded (sistema) or the house's, blocked side or SDN side.
    void persona(const QString &nombre, const QString &programa, bool sistema, bool listaBlq,
                 const QString &tipo = QStringLiteral("individual"));
    void pep(const QString &nombre, const QString &cargo);
    void contribuyente(const QString &nombre, const QString &rfc, const QString &estatus, const QString &observaciones,
                       bool eliminado = false);
    void boletin(const QString &nombre, const QString &rfc = {}, const QString &ident = {}, int banco = 0,
                 const QString &docto = {}, const QString &motivo = {});

    int busca(const Persona &p, QString &motivo);
    int buscaNombre(const Persona &p, QString &motivo);
    // Puts the stand-in of the web-service library in the program folder and turns the service on.
    void instalaSelvaro();
    // The exports the stand-in was called with since it was put there, one line each.
    QStringList llamadasSelvaro() const;

    QTemporaryDir carpeta;
    std::unique_ptr<TdmMain> dm;
    ScriptedDialogs dialogos;
    std::unique_ptr<ScopedDialogService> servicio;
    CribadoListas cribado;
};

} // namespace crtest
