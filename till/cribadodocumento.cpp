/*
 * Turns the list code of an installed search into one of three results. A missing search, a
 * std::exception or a negative code each end in a logged NoVerificado, with the caller's reason
 * cleared beforehand.
 */
#include "till/cribadodocumento.h"

#include <QDebug>
#include <exception>

namespace CribadoDocumento {

namespace {

// Built on first use, so an installer running during another file's static initialisation already
// finds it constructed.
BuscaEnListas &busqueda()
{
    static BuscaEnListas b;
    return b;
}

} // namespace

void PonBuscaEnListas(BuscaEnListas busca)
{
    busqueda() = std::move(busca);
}

Resultado CribaDocumento(int numeroBanco, const QString &noDocto, QString *motivo)
{
    if (motivo)
        motivo->clear();
    if (!busqueda()) {
        qWarning().noquote() << "Sin búsqueda en listas instalada: no se verificó el documento" << noDocto;
        return Resultado::NoVerificado;
    }
    QString razon;
    int codigo = 0;
    try {
        codigo = busqueda()(numeroBanco, noDocto, razon);
    } catch (const std::exception &e) {
        qWarning().noquote() << "La búsqueda en listas del documento" << noDocto << "falló:" << e.what();
        return Resultado::NoVerificado;
    }
    // Also reached with a negative code, so NoVerificado can carry a reason too.
    if (motivo)
        *motivo = razon;
    if (codigo < 0) {
        qWarning().noquote() << "No se pudo leer una lista al buscar el documento" << noDocto << "código" << codigo;
        return Resultado::NoVerificado;
    }
    return codigo > 0 ? Resultado::Boletinado : Resultado::Libre;
}

} // namespace CribadoDocumento
