/*
 * Declares the compliance subsystem's overrides of the ServiciosPLD interface and adds no fields,
 * so whatever a call needs arrives as arguments. Each method takes the data module first. Answers
 * come back as the return value, through non-const references, or both. Every declaration is
 * marked override, so a signature changed in the base without the same change here stops the build
 * instead of leaving the base's answer in use.
 */
#pragma once
// The compliance services the customer windows and the tills ask through ServiciosPLD, answered
// by the risk matrix, the transactional profile and levels, the accumulation alert, the file
// checks, the officer's notices and the unusual-operation capture of this subsystem. The
// earlier alerts keep the interface's own answer.

#include "core/serviciospld.h"

class ServiciosCumplimiento : public ServiciosPLD
{
public:
    // The score and the operation type come back through the two non-const references, beside the
    // bool, so the caller has to supply a variable for each.
    bool EvaluaMatrizRiesgo(TdmMain &dm, const QString &claveCliente, const QString &claveCiudad,
                            const QString &claveEstado, const QDate &fecha, double &puntaje,
                            QString &tipoOperaciones) override;
    short DameNivelTransaccional(TdmMain &dm, bool casaOTransmisor, double importeUSD) override;
    bool AgregaUsuario(TdmMain &dm, const QString &claveCliente, bool automatico, const QString &observaciones,
                       const QString &motivo, int clase, bool relacionado) override;

    // Returns nothing itself: the state and the USD amount are read from the two references after
    // the call.
    void DamePerfilInicial(TdmMain &dm, const QString &claveCliente, int &estado, double &importeUSD) override;
    bool ExigePerfilInicial(TdmMain &dm, const QString &claveCliente, const QString &tipoOperacion, int estadoPerfil,
                            bool noProveedor, double importeUSD, double limConsInu, int personaCentral) override;
    bool ValidaExpedienteParaAlerta(TdmMain &dm, const QString &claveCliente, const QString &tipoOperacion,
                                    int modoIdentificacion, int modoRelevante, int perfilRequerido, int estadoPerfil,
                                    bool noProveedor, int subTipoAlerta, double importeUSD, double limConsInu,
                                    double limRelevant, int personaCentral) override;
    void RecalculaPerfilMes(TdmMain &dm, const QString &claveCliente, bool actividadEspecial, const QDate &fecha,
                            double cotizacionOficial, double limConsInu, double limRelevant) override;
    void ReactivaAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QDate &fecha) override;
    void EnviaAvisoAlerta(TdmMain &dm, const QString &asunto, int noRelevan, const QString &claveCliente,
                          const QString &nombre) override;
    int InsertaAlertaOperacion(TdmMain &dm, const AlertaOperacion &alerta) override;
    int RegistraAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QString &tipo, int folio,
                                  const QDate &fecha, const QTime &hora, double cotizOficial, double cantidad,
                                  const QString &observaciones, const QString &tipoOperacion, const QDate &fechaDetec,
                                  const QString &opsRelInu) override;
    // The amounts of this operation and of the earlier ones travel separately, in pesos and in
    // USD, followed by the two limits. These are six doubles in a row, so a swapped pair still
    // compiles; check the order at each call.
    void ActualizaPerfilConOperacion(TdmMain &dm, const QString &claveCliente, int numeroDivisa, const QString &tipo,
                                     const QDate &fecha, bool casaOTransmisor, int opsPrevias, double pesosOperacion,
                                     double pesosPrevios, double usdOperacion, double usdPrevios, double limConsInu,
                                     double limRelevant) override;
    // Three results come back by reference in addition to the int.
    int DamePerfilTransaccional(TdmMain &dm, const QString &claveCliente, const QString &claveActividad,
                                const QDate &fecha, double &promedioUSD, double &porcentaje, bool &todasOps) override;
    void EnviaAvisoAutorizacion(TdmMain &dm, const QString &tipo, double cantidad, const QString &divisa,
                                const QString &claveCliente, const QString &nombre, const QString &autorizo) override;
};
