// The data module's screening routines: the names and texts of the result codes and the
// tidying of a name here; the searches themselves in the screening the program installs
// (core/listas.h). Without one, every search says the lists could not be read.

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/general.h"
#include "core/listas.h"

#include <QLoggingCategory>

// Puts a fixed entry point in front of a replaceable screening. Each search hands its arguments,
// with the data module itself, to m_listas when one is set; otherwise it logs a warning and gives
// an answer that cannot pass for a clear result: a negative code, 1 or true, never 0 or false.
// Positive codes say in which list a match was found and negative ones which list failed, so the
// two ranges have separate text tables. Two small helpers clean and join the parts of a name.
Q_LOGGING_CATEGORY(lcListas, "tavrin.datamain.listas")

namespace {

// The code the searches answer while no screening is installed: the first list of the
// order, the blocked-persons list, could not be read.
constexpr int kSinCribado = -2;

// Turns the output parameter of DameErrorLista into a return value, so the text can be used inside
// an expression. The call needs no TdmMain object.
QString textoError(int codigo)
{
    QString texto;
    TdmMain::DameErrorLista(codigo, texto);
    return texto;
}

// Leaves only the routine's name in the log, not the person being searched for.
void sinCribado(const char *rutina)
{
    qCWarning(lcListas).noquote() << rutina << ": no hay cribado de listas instalado; se responde sin revisar";
}

} // namespace

// The fallback fills motivo as well as returning the code, so a caller that shows motivo has a
// text: for -2, "El archivo de la Lista PSR no existe."
int TdmMain::BuscaEnListas(const QString &nombre, const QString &paterno, const QString &materno, const QString &rfc,
                           bool personaMoral, const QString &identificacion, int numeroBanco, const QString &noDocto,
                           bool muestraProgreso, QString &motivo)
{
    if (m_listas)
        return m_listas->BuscaEnListas(*this, nombre, paterno, materno, rfc, personaMoral, identificacion, numeroBanco,
                                       noDocto, muestraProgreso, motivo);
    sinCribado("BuscaEnListas");
    motivo = textoError(kSinCribado);
    return kSinCribado;
}

int TdmMain::BuscaNombreEnListas(const QString &nombre, const QString &paterno, const QString &materno,
                                 const QString &rfc, QString &motivo)
{
    if (m_listas)
        return m_listas->BuscaNombreEnListas(*this, nombre, paterno, materno, rfc, motivo);
    sinCribado("BuscaNombreEnListas");
    motivo = textoError(kSinCribado);
    return kSinCribado;
}

int TdmMain::BuscaEnListaPSR(const QString &nombre, QString &motivo)
{
    if (m_listas)
        return m_listas->BuscaEnListaPSR(*this, nombre, motivo);
    sinCribado("BuscaEnListaPSR");
    motivo = textoError(kSinCribado);
    return kSinCribado;
}

// With no motivo parameter to carry the text, the fallback shows it in a warning dialog and
// answers 1 instead of the negative code.
int TdmMain::BuscaEnListaBloqueados(const QString &nombre, bool esRazonSocial, int rol)
{
    if (m_listas)
        return m_listas->BuscaEnListaBloqueados(*this, nombre, esRazonSocial, rol);
    sinCribado("BuscaEnListaBloqueados");
    DialogService::actual().mensaje(textoError(kSinCribado), TipoMensaje::Advertencia);
    return 1;
}

int TdmMain::ValidaUsuarioEnListas(const QString &nombre, const QString &paterno, const QString &materno,
                                   const QString &nombreAviso, const QString &rfc, const QString &identificacion,
                                   bool personaMoral, int rol, bool &agregaInusual24)
{
    // Cleared before the branch, so the caller's earlier value does not survive when no screening
    // is there to set it.
    agregaInusual24 = false;
    if (m_listas)
        return m_listas->ValidaUsuarioEnListas(*this, nombre, paterno, materno, nombreAviso, rfc, identificacion,
                                               personaMoral, rol, agregaInusual24);
    sinCribado("ValidaUsuarioEnListas");
    DialogService::actual().mensaje(textoError(kSinCribado), TipoMensaje::Advertencia);
    return 1;
}

bool TdmMain::EvaluaRiesgoCliente(const QString &nombre, const QString &paterno, const QString &materno,
                                  const QString &rfc, const QString &identificacion, bool actividadRiesgo,
                                  const QString &claveActividad, bool paisRiesgo, bool personaMoral,
                                  bool muestraProgreso, QString &motivo, bool &esPEP, int *codigoLista)
{
    esPEP = false;
    int codigo = 0;
    // Starts as true and the fallback leaves it so: a client who could not be screened counts as a
    // risk. The reason is then in motivo and the code, not in the return value.
    bool riesgo = true;
    if (m_listas) {
        riesgo = m_listas->EvaluaRiesgoClienteConCodigo(*this, nombre, paterno, materno, rfc, identificacion,
                                                        actividadRiesgo, claveActividad, paisRiesgo, personaMoral,
                                                        muestraProgreso, motivo, esPEP, codigo);
    } else {
        sinCribado("EvaluaRiesgoCliente");
        codigo = kSinCribado;
        motivo = textoError(kSinCribado);
    }
    // The code is optional; a caller that wants only the verdict passes null.
    if (codigoLista)
        *codigoLista = codigo;
    return riesgo;
}

int TdmMain::BuscaAlertasPrevias(const QString &claveCliente, QString &motivo)
{
    if (m_listas)
        return m_listas->BuscaAlertasPrevias(*this, claveCliente, motivo);
    sinCribado("BuscaAlertasPrevias");
    // The text is written here because DameErrorLista gives -7 a different one, about the SAT
    // list. Show motivo for this routine rather than looking its code up.
    motivo = QStringLiteral("Ha ocurrido un error inesperado al revisar el registro de Alertas.");
    return -7;
}

// Codes outside the table, such as 2, 3 or 5, get "Lista desconocida", so nombre is overwritten in
// every case.
void TdmMain::DameNombreLista(int codigo, QString &nombre)
{
    switch (codigo) {
    case 1:
        nombre = QStringLiteral("Lista de Boletinados");
        break;
    case 4:
        nombre = QStringLiteral("Lista de Boletinados (Documento)");
        break;
    case 6:
        nombre = QStringLiteral("Lista OFAC");
        break;
    case 7:
        nombre = QStringLiteral("Lista PEPS KorvelDB");
        break;
    case 8:
        nombre = QStringLiteral("Lista Quién es Quién");
        break;
    case 9:
        nombre = QStringLiteral("Lista PEPS");
        break;
    case 10:
        nombre = QStringLiteral("Lista de Personas Bloqueadas");
        break;
    case 11:
        nombre = QStringLiteral("Lista ONU");
        break;
    case 12:
        nombre = QStringLiteral("Lista SAT");
        break;
    default:
        nombre = QStringLiteral("Lista desconocida");
    }
}

// Takes the negative codes only. Zero or a positive code falls to the default, so check the sign
// before asking for a text.
void TdmMain::DameErrorLista(int codigo, QString &texto)
{
    switch (codigo) {
    case -2:
        texto = QStringLiteral("El archivo de la Lista PSR no existe.");
        break;
    case -3:
        texto = QStringLiteral("No se pudo cargar la Lista KorvelDB.");
        break;
    case -4:
        texto = QStringLiteral("No se pudo buscar en la Lista KorvelDB.");
        break;
    case -5:
        texto = QStringLiteral("No se pudo cargar la lista PEPs.");
        break;
    case -6:
        texto = QStringLiteral("No se pudo cargar la lista de Boletinados.");
        break;
    case -7:
        texto = QStringLiteral("No se pudo cargar la lista SAT.");
        break;
    case -8:
        texto = QStringLiteral("No se pudo consultar el servicio de PEPs.");
        break;
    default:
        texto = QStringLiteral("Lista desconocida");
    }
}

// Names the list behind a failure, while DameErrorLista tells the cause. -3 and -4, loading and
// searching, are two causes for one list. A new negative code needs a case in both switches.
void TdmMain::DameListaNoVerificada(int codigo, QString &nombre)
{
    switch (codigo) {
    case -2:
        nombre = QStringLiteral("Lista de Personas Bloqueadas, SDN/OFAC y ONU");
        break;
    case -3:
    case -4:
        nombre = QStringLiteral("Lista PEPS KorvelDB");
        break;
    case -5:
        nombre = QStringLiteral("Lista PEPS");
        break;
    case -6:
        nombre = QStringLiteral("Lista de Boletinados");
        break;
    case -7:
        nombre = QStringLiteral("Lista SAT");
        break;
    case -8:
        nombre = QStringLiteral("Lista Quién es Quién");
        break;
    default:
        nombre = QStringLiteral("Lista desconocida");
    }
}

// Joins list and cause with a carriage return. Code -4 gives "no pudo ser verificado en la Lista
// PEPS KorvelDB.", then "No se pudo buscar en la Lista KorvelDB." The text starts in mid-sentence,
// so the caller has to put the subject before it.
QString TdmMain::DameAvisoListaNoVerificada(int codigo)
{
    QString lista, causa;
    DameListaNoVerificada(codigo, lista);
    // The downloaded lists of a new installation are there but empty until their first update.
    if (codigo == -2 || codigo == -5 || codigo == -7)
        causa = QStringLiteral("La lista no existe o aún no ha sido cargada.");
    else
        DameErrorLista(codigo, causa);
    return QStringLiteral("no pudo ser verificado en la ") + lista + QStringLiteral(".\r") + causa;
}

// The order decides when several marks are present: a motivo with both "PPE" and "VENC" gives 5,
// not 4. The comparison is case-sensitive, and a text with no mark gives 0.
int TdmMain::DamePosTextoPEP(const QString &motivo)
{
    if (motivo.contains(QLatin1String("VENC")) || motivo.contains(QLatin1String("FUNC")))
        return 5;
    if (motivo.contains(QLatin1String("PPE")))
        return 4;
    return 0;
}

// Changes the caller's string in place. "XXXX" is removed wherever it stands, even inside a word,
// and only in capitals.
void TdmMain::LimpiaNombre(QString &texto)
{
    texto = texto.trimmed();
    texto.remove(QStringLiteral("XXXX"));
    texto = general::QuitaAcentosNombre(texto);
}

QString TdmMain::UneNombreCompleto(const QString &nombre, const QString &paterno, const QString &materno)
{
    QStringList partes;
    // Empty parts are skipped so that no double or trailing space appears: "ANA", "" and "RUIZ"
    // give "ANA RUIZ". A part made only of blanks is not empty and is kept, so clean the parts
    // first.
    for (const QString &parte : {nombre, paterno, materno})
        if (!parte.isEmpty())
            partes << parte;
    return partes.join(u' ');
}
