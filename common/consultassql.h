#pragma once
// The base of the table classes of the newer deliverables: runs statements on a borrowed
// connection with every value bound as a parameter, reporting failures as "BD-101"
// instead of raising, and copies database files.

#include "common/interfacedpadre.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>

class TConsultasSQL : public TInterfacedPadre
{
public:
    // The connection is borrowed from the collector and never closed here.
    explicit TConsultasSQL(const QSqlDatabase &Conector);
    ~TConsultasSQL() override = default;

    // Closes `qQuery`, prepares the query, binds the values in order, opens it. False
    // (after the "BD-101" message) when it cannot; the query is then closed.
    bool PideConsulta(const QString &sConsulta, QSqlQuery &qQuery, const QVariantList &valores = {});
    // The same for a statement: executes it and closes the query.
    bool EjecutaConsulta(const QString &sConsulta, QSqlQuery &qQuery, const QVariantList &valores = {});
    // Deletes the table's rows (those meeting the condition when there is one). Table and
    // condition come from the code; values in the condition are `?` bound from `valores`.
    void LimpiaTabla(const QString &sNomTabla, const QString &sCondicion, const QVariantList &valores = {});
    // Empties the table.
    void InicializaTabla(const QString &sNomTabla);
    // What became of a copy: done, the target's disk full, or another failure with the
    // engine's (or the system's) error number.
    struct ResultadoRespaldo
    {
        enum class Estado { Hecho, DiscoLleno, Error };
        Estado estado = Estado::Error;
        int codigo = 0;
        QString detalle; // for the log
        bool hecho() const { return estado == Estado::Hecho; }
    };
    // Copies a SQLite database file: to `sRutaDestino` when given, else into "Respaldos"
    // beside the source as "RESP_yyyy_MM_dd_hh_mm_<name>". The copy is written by the
    // database itself (changes still in the write-ahead log included) under a temporary
    // name in the target folder, which replaces the target only once it is complete: a
    // failed copy leaves an earlier one whole. A file that is not a database is refused.
    // `prepara`, when given, runs on the copy's connection once open (functions the
    // database's indexes use). `copia`, when given, writes the copy from that connection
    // into the temporary name instead of VACUUM INTO (which rebuilds every index) and gives
    // the engine's result code, 0 when done, with its text in the last argument.
    using Copiador = std::function<int(const QSqlDatabase &, const QString &, QString &)>;
    static ResultadoRespaldo RespaldaBD(const QString &sRutaOrigen, const QString &sRutaDestino,
                                        const std::function<void(const QSqlDatabase &)> &prepara = {},
                                        const Copiador &copia = {});

    QSqlQuery &ConsultaGen() { return F_qConsultaGen; }

protected:
    // The class name shown in the messages of this object.
    virtual QString NombreClase() const { return QStringLiteral("TConsultasSQL"); }
    void reporta(const QSqlQuery &qQuery);

    QSqlDatabase F_Conector;
    QSqlQuery F_qConsultaGen;
};
