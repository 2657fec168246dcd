/*
 * After a person is added, looks the name up among the customers and, on a match, records a
 * detection, warns the user and closes the window. The base window calls the hook once the grid
 * stands on the new row. The outcome travels in FResultado, which MuestraLista clears before
 * running the window and returns afterwards.
 */
#include "compliance/listausrbloq.h"

#include "compliance/lists/mantlistas.h"
#include "core/datamain.h"
#include "shell/confirma.h"

#include <QApplication>
#include <QDebug>

namespace {
constexpr int kBlanco = 16777215, kRojo = 255;
} // namespace

TfrmListaUsrBloq::TfrmListaUsrBloq(QWidget *duenio) : TfrmListaPSR(true, duenio) {}

bool TfrmListaUsrBloq::MuestraLista()
{
    FResultado = false;
    exec();
    return FResultado;
}

void TfrmListaUsrBloq::DespuesDeAgregar(int clave)
{
    // Name and reason are read from the current row, so a row other than the added one would
    // record the wrong person.
    if (!lista() || lista()->integer(QStringLiteral("ClavePersona")) != clave)
        return;
    const QString nombre = lista()->text(QStringLiteral("NombreSDN"));
    const QString motivo = lista()->text(QStringLiteral("PrgSancionado"));
    if (FDm.Pref.ChkUsrActListas != 1)
        return;
    try {
        const QString cliente = MantListas::BuscaClienteConNombre(FDm, nombre);
        if (cliente.isEmpty())
            return;
        if (MantListas::RegistraDeteccion(FDm, cliente, motivo))
            FResultado = true;
    } catch (const db::DbError &e) {
        // The person stays added; only the detection is missing.
        qWarning().noquote() << "No se registró la detección:" << e.message();
        QApplication::beep();
        return;
    }
    if (!FResultado)
        return;
    frmConfirma()->MuestraAviso(QStringLiteral("Alerta Crítica"), MantListas::AvisoDeteccion(nombre), QString(), true,
                                false, kRojo, kBlanco, kRojo);
    close();
}
