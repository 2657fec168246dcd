#pragma once
// TQeQ: one call of the PEP web service through libSelvaro.so (compliance/screening/selvaro.h).
// Ejecuta loads the library from the program folder, binds its six exports, checks the
// account, connects, searches and copies the matches; the first step that fails leaves its
// title and text in Retorno with Exito false. The library is unloaded with the object.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "compliance/screening/selvaro.h"

// The person to search.
struct TClteTavrin
{
    QString Nombre, Paterno, Materno, RFC;
    bool EsEmpresa = false;
};

// The service account. The password is never shown or logged.
struct TParamUsrWSQeQ
{
    QString Usuario, Contrasena;
    bool Produccion = true;
    bool Debug = false;
};

// The texts the search export is given.
struct TParamCadConsWSQeQ
{
    QString Nombre, Paterno, Materno, ClaveEmpresa, NombreEmpresa;
};

struct RCR_Retorno
{
    QString TituloError, TextoError;
    bool Exito = true;
};

// One match as the program keeps it: 65 texts, of which these positions are used.
using RCR_PersQeQ = std::array<QString, 65>;
namespace PosQeQ {
enum : int {
    ClaveQeQ = 0,
    Peso1 = 1,
    Peso2 = 2,
    Nombre = 3,
    Paterno = 4,
    Materno = 5,
    CURP = 6,
    RFC = 7,
    FecNac = 8,
    Sexo = 9,
    Lista = 10,
    Estatus = 11,
    Dependencia = 12,
    Puesto = 13,
    IdDisp = 15,
    Relacionado = 16,
    ISSSTE = 20,
    IMSS = 21,
    CURPOk = 26
};
}

class TQeQ
{
public:
    // The library's file in the program's folder.
    static QString NombreLibreria() { return QStringLiteral("libSelvaro.so"); }

    // `carpetaPrograma` ends with a separator.
    explicit TQeQ(const QString &carpetaPrograma);
    ~TQeQ();
    TQeQ(const TQeQ &) = delete;
    TQeQ &operator=(const TQeQ &) = delete;

    bool ExisteLibreria();
    bool CargaLibreria();
    bool CargaFunciones();
    bool ValidaParametros();
    bool Conecta();
    bool Busca();
    bool ObtieneResultados();
    // Every step above in order; false at the first that fails.
    bool Ejecuta();
    void LiberaLibreria();

    TParamUsrWSQeQ Cuenta;
    TClteTavrin Persona;
    TParamCadConsWSQeQ Cadenas;
    RCR_Retorno Retorno;
    int NumCoincidencias = 0;
    // The matches as the library gave them: every slot of each item, in the service's order.
    std::vector<QStringList> Resultados;

private:
    bool falla(const QString &titulo, const QString &texto);
    void pasoDebug(const QString &paso) const;

    QString m_archivo;
    void *m_libreria = nullptr;
    TF00ConxWSQeQProduccion m_F00 = nullptr;
    TF02MuestraDebug m_F02 = nullptr;
    TF1PonParamsIni m_F1 = nullptr;
    TF2ConexionWS m_F2 = nullptr;
    TF3BusquedaWS m_F3 = nullptr;
    TF4ConsultaResultadoWS m_F4 = nullptr;
};
