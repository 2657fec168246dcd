#pragma once
// How the data module screens a person against the watch lists. The screening shows its
// notices through the compliance windows, which live in a later folder, so the program
// installs the screening here at start-up (TdmMain::PonServicioListas) and a test installs
// its own. The data module's routines of the same names forward to it; without one
// installed they answer "could not check", never "not found".
//
// Every routine works on the data module given (its databases, settings and user).
//
// Codes: 1 to 15 a hit (the list and the way it was found, TdmMain::DameNombreLista), 0 no
// hit, below 0 a list that could not be read (TdmMain::DameErrorLista).

#include <QString>

class TdmMain;

class ServicioListas
{
public:
    virtual ~ServicioListas() = default;

    // Every list in order; the first hit wins, otherwise the first list that could not be
    // read gives its negative code, otherwise 0.
    virtual int BuscaEnListas(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                              const QString &rfc, bool personaMoral, const QString &identificacion, int numeroBanco,
                              const QString &noDocto, bool muestraProgreso, QString &motivo) = 0;
    // The name alone (no web service, no RFC, identification or document).
    virtual int BuscaNombreEnListas(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                                    const QString &rfc, QString &motivo) = 0;
    // The blocked-persons list database only: 0, 6, 9, 10, 11, or -2.
    virtual int BuscaEnListaPSR(TdmMain &dm, const QString &nombre, QString &motivo) = 0;
    // A related person's new name: 1 (after the critical notice) when it is on the blocked or
    // the UN list or that list could not be read; the caller then refuses the change.
    virtual int BuscaEnListaBloqueados(TdmMain &dm, const QString &nombre, bool esRazonSocial, int rol) = 0;
    // The notices of a customer or related-person save; 1 when the person must not be saved.
    virtual int ValidaUsuarioEnListas(TdmMain &dm, const QString &nombre, const QString &paterno,
                                      const QString &materno, const QString &nombreAviso, const QString &rfc,
                                      const QString &identificacion, bool personaMoral, int rol,
                                      bool &agregaInusual24) = 0;
    virtual bool EvaluaRiesgoCliente(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                                     const QString &rfc, const QString &identificacion, bool actividadRiesgo,
                                     const QString &claveActividad, bool paisRiesgo, bool personaMoral,
                                     bool muestraProgreso, QString &motivo, bool &esPEP) = 0;
    // EvaluaRiesgoCliente with the screening's code in `codigo`: below 0 when a list could not be
    // read, so a caller tells an unscreened customer from a clean one. The default screens through
    // EvaluaRiesgoCliente and gives 0.
    virtual bool EvaluaRiesgoClienteConCodigo(TdmMain &dm, const QString &nombre, const QString &paterno,
                                              const QString &materno, const QString &rfc, const QString &identificacion,
                                              bool actividadRiesgo, const QString &claveActividad, bool paisRiesgo,
                                              bool personaMoral, bool muestraProgreso, QString &motivo, bool &esPEP,
                                              int &codigo)
    {
        codigo = 0;
        return EvaluaRiesgoCliente(dm, nombre, paterno, materno, rfc, identificacion, actividadRiesgo, claveActividad,
                                   paisRiesgo, personaMoral, muestraProgreso, motivo, esPEP);
    }
    // Earlier alerts (14) or detections (15) of the customer, 0, or -7 when they could not be read.
    virtual int BuscaAlertasPrevias(TdmMain &dm, const QString &claveCliente, QString &motivo) = 0;
};
