#pragma once
// A screening that finds nobody on any list, at once: what a test or a benchmark needs when the
// lists are not what it looks at. Override the searches a case cares about.

#include "core/listas.h"

#include <QString>
#include <QStringList>

class ListasSinCoincidencias : public ServicioListas
{
public:
    int BuscaEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &, bool,
                      const QString &, int, const QString &, bool, QString &) override
    {
        return 0;
    }
    int BuscaNombreEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                            QString &) override
    {
        return 0;
    }
    int BuscaEnListaPSR(TdmMain &, const QString &, QString &) override { return 0; }
    int BuscaEnListaBloqueados(TdmMain &, const QString &, bool, int) override { return 0; }
    int ValidaUsuarioEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                              const QString &, const QString &, bool, int, bool &) override
    {
        return 0;
    }
    bool EvaluaRiesgoCliente(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                             const QString &, bool, const QString &, bool, bool, bool, QString &, bool &) override
    {
        return false;
    }
    int BuscaAlertasPrevias(TdmMain &, const QString &, QString &) override { return 0; }
};

// A screening whose full search answers the code and reason it is told to, and records whom it was
// asked about ("name|paternal|maternal|tax id|identification").
class ListasConRespuesta : public ListasSinCoincidencias
{
public:
    int codigo = 0;
    QString motivo;
    QStringList consultas;

    int BuscaEnListas(TdmMain &, const QString &nombre, const QString &paterno, const QString &materno,
                      const QString &rfc, bool, const QString &identificacion, int, const QString &, bool,
                      QString &m) override
    {
        consultas << QStringList{nombre, paterno, materno, rfc, identificacion}.join(u'|');
        m = motivo;
        return codigo;
    }
};
