#pragma once
// CribadoListas: the screening of a person against the watch lists, in place of the data
// module's list routines (the program installs it with TdmMain::PonServicioListas; the data
// module's routines of the same names call it). Each list is asked with one indexed equality
// look-up on the tidied name, RFC, identification or document; nothing is loaded whole.
//
// A list that cannot be read never passes for "not found": the screening asks the others, a
// hit in any of them wins, and otherwise the first list that failed gives its negative code
// (-2 blocked persons, -3 PEP library missing, -4 PEP library could not search, -5 own PEP
// list, -6 black list, -7 tax-authority list, -8 PEP web service) with its text as the reason.
//
// Every step below answers a hit code, 0, or its own list's negative code. Nothing here
// throws a database error; a failure to read is logged and becomes that code.

#include "core/listas.h"

#include <QString>

class CribadoListas : public ServicioListas
{
public:
    int BuscaEnListas(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                      const QString &rfc, bool personaMoral, const QString &identificacion, int numeroBanco,
                      const QString &noDocto, bool muestraProgreso, QString &motivo) override;
    int BuscaNombreEnListas(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                            const QString &rfc, QString &motivo) override;
    int BuscaEnListaPSR(TdmMain &dm, const QString &nombre, QString &motivo) override;
    int BuscaEnListaBloqueados(TdmMain &dm, const QString &nombre, bool esRazonSocial, int rol) override;
    int ValidaUsuarioEnListas(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                              const QString &nombreAviso, const QString &rfc, const QString &identificacion,
                              bool personaMoral, int rol, bool &agregaInusual24) override;
    bool EvaluaRiesgoCliente(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                             const QString &rfc, const QString &identificacion, bool actividadRiesgo,
                             const QString &claveActividad, bool paisRiesgo, bool personaMoral, bool muestraProgreso,
                             QString &motivo, bool &esPEP) override;
    bool EvaluaRiesgoClienteConCodigo(TdmMain &dm, const QString &nombre, const QString &paterno,
                                      const QString &materno, const QString &rfc, const QString &identificacion,
                                      bool actividadRiesgo, const QString &claveActividad, bool paisRiesgo,
                                      bool personaMoral, bool muestraProgreso, QString &motivo, bool &esPEP,
                                      int &codigo) override;
    int BuscaAlertasPrevias(TdmMain &dm, const QString &claveCliente, QString &motivo) override;

    // ---- the steps ----
    // Each part tidied, joined by blanks, tidied again.
    static QString NombreCompleto(const QString &nombre, const QString &paterno, const QString &materno);
    // "El Usuario: ", "El Socio: ", ... by the person's role (0 or unknown: the customer).
    static QString PrefijoRol(int rol);

    // The blocked-persons list database, a name already tidied: blocked rows first, then the
    // house's own before the downloaded ones.
    int BuscaNombreEnListaPSR(TdmMain &dm, const QString &nombre, QString &motivo);
    // The PEP-list search library: 7, 0, -3 (not loaded), -4 (it could not search, after the notice).
    int BuscaEnLibreriaPEP(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                           QString &motivo);
    // The same with parts already tidied.
    int BuscaNombreEnLibreriaPEP(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                                 QString &motivo);
    // The PEP web service, tidied parts: 8 for any stored full-weight match, 0, -8.
    int BuscaEnListaQeQ(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                        const QString &rfc, bool personaMoral, QString &motivo);
    // The house's own PEP list, a full name: 9, 0, -5.
    int BuscaEnListaPEPs(TdmMain &dm, const QString &nombreCompleto, QString &motivo);
    int BuscaNombreEnListaPEPs(TdmMain &dm, const QString &nombreCompleto, QString &motivo);
    // The tax-authority list, tidied parts: 12 (definitive), 13, 0, -7.
    int BuscaEnListaSAT(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                        const QString &rfc, QString &motivo);
    int BuscaNombreEnListaSAT(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                              const QString &rfc, QString &motivo);
    // The house's black list: name (1 or 4), RFC (2), identification (3), bank and document
    // (5), each only when given; 0 or -6. The name-only screening gives only the name.
    int BuscaEnBoletin(TdmMain &dm, const QString &nombreCompleto, const QString &rfc, const QString &identificacion,
                       int numeroBanco, const QString &noDocto, QString &motivo);

private:
    int buscaPEPEnLibreria(TdmMain &dm, const QString &nombreCompleto, QString &motivo);
    int buscaEnListaPEPs(TdmMain &dm, const QString &nombreCompleto, const QString &sinCargo, QString &motivo);
    int buscaEnListaSAT(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                        const QString &rfc, bool completa, QString &motivo);
};
