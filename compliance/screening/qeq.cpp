/*
 * Runs one search of the outside PEP list through a library loaded at run time. The steps share
 * the member state: the file check and load produce the handle, the binding step fills six
 * function pointers from it, and connecting and searching call through them. The search leaves a
 * match count that the last step uses to decide whether there is a list to copy. Each step answers
 * true or false, and a failing one records its reason in Retorno, so the steps have to run in the
 * order Ejecuta gives them.
 */
#include "compliance/screening/qeq.h"

#include "common/codec1252.h"
#include "common/dialogservice.h"
#include "core/datamain.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcQeQ, "tavrin.compliance.qeq")

namespace {

// Decodes a library text into a QString of its own, so it outlives the library's next call or
// unloading. A null pointer gives an empty text.
QString texto(const char *ansi)
{
    return ansi ? codec1252::decodifica(QByteArray(ansi)) : QString();
}

} // namespace

// The path is a plain concatenation, which is why the folder has to bring its own final separator.
TQeQ::TQeQ(const QString &carpetaPrograma) : m_archivo(carpetaPrograma + NombreLibreria()) {}

TQeQ::~TQeQ()
{
    LiberaLibreria();
}

// The constant false lets a step record its error and stop the chain in a single return statement.
bool TQeQ::falla(const QString &titulo, const QString &textoError)
{
    Retorno.TituloError = titulo;
    Retorno.TextoError = textoError;
    Retorno.Exito = false;
    return false;
}

void TQeQ::pasoDebug(const QString &paso) const
{
    if (Cuenta.Debug)
        DialogService::actual().mensaje(paso);
}

bool TQeQ::ExisteLibreria()
{
    pasoDebug(QStringLiteral("Buscando Libreria"));
    if (QFileInfo::exists(m_archivo))
        return true;
    return falla(
        QStringLiteral("Error al cargar la Librería"),
        QStringLiteral("El archivo %1 no existe asegúrese de tenerlo en el directorio raíz.").arg(NombreLibreria()));
}

bool TQeQ::CargaLibreria()
{
    pasoDebug(QStringLiteral("Cargando Libreia"));
    // RTLD_NOW resolves the library's own undefined functions here, so a missing dependency fails
    // the load and not a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries
    // loaded afterwards.
    m_libreria = dlopen(QFile::encodeName(m_archivo).constData(), RTLD_NOW | RTLD_LOCAL);
    if (m_libreria)
        return true;
    // dlerror describes the latest dl failure and is cleared by reading it, so it is read right
    // after the dlopen.
    qCWarning(lcQeQ).noquote() << "No se cargó" << m_archivo << ":" << dlerror();
    return falla(QStringLiteral("Error al cargar la Librería"),
                 QStringLiteral("La libreria no pudo ser cargada correctamente revise que el achivo %1 se "
                                "encuentre en raiz")
                     .arg(NombreLibreria()));
}

bool TQeQ::CargaFunciones()
{
    pasoDebug(QStringLiteral("Cargando Funciones"));
    const auto liga = [this](auto &destino, const char *nombre) {
        // dlsym returns a plain void pointer. destino is a reference, so the reference is stripped
        // to get the function pointer type to cast to.
        destino = reinterpret_cast<std::remove_reference_t<decltype(destino)>>(dlsym(m_libreria, nombre));
        if (!destino)
            qCWarning(lcQeQ).noquote() << m_archivo << "no tiene" << nombre;
        return destino != nullptr;
    };
    // Every export is bound even after a missing one, so the log names all that are missing.
    bool todas = liga(m_F00, "F00ConxWSQeQProduccion");
    // The &= evaluates its right side even when todas is already false; && would skip the
    // remaining lookups.
    todas &= liga(m_F02, "F02MuestraDebug");
    todas &= liga(m_F1, "F1PonParamsIni");
    todas &= liga(m_F2, "F2ConexionWS");
    todas &= liga(m_F3, "F3BusquedaWS");
    todas &= liga(m_F4, "F4ConsultaResultadoWS");
    if (todas)
        return true;
    return falla(QStringLiteral("Error al cargar Funciones"),
                 QStringLiteral("Ocurrio un error al cargar las funciones de Quién es Quién vuelva a inentarlo "
                                "nuevamente"));
}

bool TQeQ::ValidaParametros()
{
    pasoDebug(QStringLiteral("Validando Valores Conexion"));
    const QString indicacion = QStringLiteral(
        "Deberá llenar esta información en la ventana de Parámetros y Limites para PLD / FT en la opción Listas");
    // With both fields empty only the password is reported, since the first failure returns.
    if (Cuenta.Contrasena.isEmpty())
        return falla(QStringLiteral("No se ha llenado la Contraseña de la lista Quién es Quién"), indicacion);
    if (Cuenta.Usuario.isEmpty())
        return falla(QStringLiteral("No se ha llenado el Usuario de la lista Quién es Quién"), indicacion);
    return true;
}

bool TQeQ::Conecta()
{
    pasoDebug(QStringLiteral("Probando Conexion"));
    QByteArray usuario, contrasena;
    try {
        // Both texts are converted before the first library call, so an account that cannot be
        // converted never reaches the library. The named byte arrays keep the buffers alive during
        // the calls below.
        usuario = DataMain::StringToPAnsiChar(Cuenta.Usuario);
        contrasena = DataMain::StringToPAnsiChar(Cuenta.Contrasena);
    } catch (const std::exception &e) {
        return falla(QStringLiteral("Error en la Cuenta de Quién es Quién"), QString::fromUtf8(e.what()));
    }
    m_F00(Cuenta.Produccion ? 1 : 0);
    m_F02(Cuenta.Debug ? 1 : 0);
    m_F1(usuario.constData(), contrasena.constData());
    const char *titulo = nullptr;
    const char *textoError = nullptr;
    // Exactly 1 counts as connected. The two error texts are the library's, and texto copies them
    // here.
    if (m_F2(&titulo, &textoError) == 1)
        return true;
    return falla(texto(titulo), texto(textoError));
}

bool TQeQ::Busca()
{
    pasoDebug(QStringLiteral("Llenando Valores a Buscar"));
    // Starts from empty texts so that a company search does not carry the name parts of an earlier
    // person search, or the reverse.
    Cadenas = {};
    if (Persona.EsEmpresa) {
        Cadenas.NombreEmpresa = Persona.Nombre;
        Cadenas.ClaveEmpresa = Persona.RFC;
    } else {
        Cadenas.Nombre = Persona.Nombre;
        Cadenas.Paterno = Persona.Paterno;
        Cadenas.Materno = Persona.Materno;
    }
    std::array<QByteArray, 5> ansi;
    try {
        // This order must match the first five parameters of F3: three name parts, company key,
        // company name. All are strings, so a swap would still compile.
        const std::array<const QString *, 5> textos = {&Cadenas.Nombre, &Cadenas.Paterno, &Cadenas.Materno,
                                                       &Cadenas.ClaveEmpresa, &Cadenas.NombreEmpresa};
        for (size_t i = 0; i < textos.size(); ++i)
            ansi[i] = DataMain::StringToPAnsiChar(*textos[i]);
    } catch (const std::exception &e) {
        return falla(QStringLiteral("Error en los Valores a Buscar"), QString::fromUtf8(e.what()));
    }
    const char *titulo = nullptr;
    const char *textoError = nullptr;
    NumCoincidencias = m_F3(ansi[0].constData(), ansi[1].constData(), ansi[2].constData(), ansi[3].constData(),
                            ansi[4].constData(), Persona.EsEmpresa ? 1 : 0, &titulo, &textoError);
    // Tested before the other cases because 99 is positive and would otherwise pass as a number of
    // matches.
    if (NumCoincidencias == SELVARO_ERROR_BUSQUEDA)
        return falla(texto(titulo), texto(textoError));
    if (NumCoincidencias < 0)
        return falla(QStringLiteral("Error en la Búsqueda"),
                     QStringLiteral("El servicio respondió %1 coincidencias.").arg(NumCoincidencias));
    // No matches is a success with a title to show: Exito stays true and the step returns true.
    if (NumCoincidencias == 0) {
        Retorno.Exito = true;
        Retorno.TituloError = QStringLiteral("No se obtuvieron coincidencias");
        Retorno.TextoError.clear();
    }
    return true;
}

bool TQeQ::ObtieneResultados()
{
    Resultados.clear();
    // Nothing to fetch, so F4 is not called and Resultados stays empty.
    if (NumCoincidencias == 0 || NumCoincidencias == SELVARO_ERROR_BUSQUEDA)
        return true;
    pasoDebug(QStringLiteral("Obteniendo Lista de Resultados"));
    TSelvaroLista lista{0, nullptr};
    int32_t noUsado1 = 0;
    int32_t noUsado2 = 0;
    m_F4(&lista, &noUsado1, &noUsado2);
    // A null array ends the loop at once, whatever nItems says. A null item still adds a row of 28
    // empty texts, so slot numbers hold for every row.
    for (int32_t i = 0; i < lista.nItems && lista.aItems; ++i) {
        const char *const *item = lista.aItems[i];
        QStringList ranuras;
        for (int r = 0; r < SELVARO_RANURAS; ++r)
            ranuras << (item ? texto(item[r]) : QString());
        Resultados.push_back(ranuras);
    }
    return true;
}

bool TQeQ::Ejecuta()
{
    Retorno = {};
    NumCoincidencias = 0;
    Resultados.clear();
    // The && chain stops at the first false, so no function pointer is called unless the binding
    // step succeeded.
    return ExisteLibreria() && CargaLibreria() && CargaFunciones() && ValidaParametros() && Conecta() && Busca() &&
           ObtieneResultados();
}

void TQeQ::LiberaLibreria()
{
    // Makes a repeated call harmless, such as the destructor's after an explicit one.
    if (!m_libreria)
        return;
    // These pointers lead into the library's code and would dangle once dlclose unmaps it.
    m_F00 = nullptr;
    m_F02 = nullptr;
    m_F1 = nullptr;
    m_F2 = nullptr;
    m_F3 = nullptr;
    m_F4 = nullptr;
    dlclose(m_libreria);
    m_libreria = nullptr;
}
