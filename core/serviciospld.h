#pragma once
// The money-laundering prevention's routines that the customer windows call and that belong
// to the compliance subsystem: the risk matrix, the transactional level, the earlier alerts
// and the capture of an unusual operation. The program installs the compliance's own once it
// has them; until then, and in a test that installs nothing, the stand-in answers: the matrix
// is never high (score 0), the level is 0, the earlier alerts are read from tRelevan and
// tUsrDetecBloq, and no unusual operation is recorded (the error log names the customer).

#include <QDate>
#include <QString>
#include <QTime>

class TdmMain;

class ServiciosPLD
{
public:
    virtual ~ServiciosPLD() = default;

    // True when the customer's score exceeds PuntRsRef; `puntaje` the score, `tipoOperaciones`
    // "Compra", "Venta" or "Compra y Venta".
    virtual bool EvaluaMatrizRiesgo(TdmMain &dm, const QString &claveCliente, const QString &claveCiudad,
                                    const QString &claveEstado, const QDate &fecha, double &puntaje,
                                    QString &tipoOperaciones);
    // The transactional level of an amount in US dollars; 16 for an exchange house or money
    // transmitter.
    virtual short DameNivelTransaccional(TdmMain &dm, bool casaOTransmisor, double importeUSD);
    // 14 with the message when tRelevan has rows of the key, 15 when tUsrDetecBloq has, 0 when
    // neither, -7 when either cannot be read.
    virtual int BuscaAlertasPrevias(TdmMain &dm, const QString &claveCliente, QString &mensaje);
    // TfrmUsrInusual.AgregaUsuario: true when a tRelevan row was added.
    virtual bool AgregaUsuario(TdmMain &dm, const QString &claveCliente, bool automatico, const QString &observaciones,
                               const QString &motivo, int clase, bool relacionado);

    // The one installed (not owned; nullptr puts the stand-in back).
    static void instala(ServiciosPLD *servicios);
    static ServiciosPLD &actual();

    // ---- the purchase's customer file, its cancellation and its alert rows ----
    // Until the compliance's own are installed these answer as an installation whose
    // compliance checks are switched off: no initial profile, nothing required of the file,
    // nothing recomputed or reactivated, and no mail. None of them writes a row.
    // TdmMain.DamePerfilInicial: the customer's initial-profile status and its USD amount.
    // Stand-in: 0 and 0, no profile.
    virtual void DamePerfilInicial(TdmMain &dm, const QString &claveCliente, int &estado, double &importeUSD);
    // TdmMain.ExigePerfilInicial: false once it has shown its notice and the profile window.
    // Stand-in: true, no profile required.
    virtual bool ExigePerfilInicial(TdmMain &dm, const QString &claveCliente, const QString &tipoOperacion,
                                    int estadoPerfil, bool noProveedor, double importeUSD, double limConsInu,
                                    int personaCentral);
    // TdmMain.ValidaExpedienteParaAlerta: false once it has shown what the file lacks and
    // opened the customer file. Stand-in: true, nothing checked.
    virtual bool ValidaExpedienteParaAlerta(TdmMain &dm, const QString &claveCliente, const QString &tipoOperacion,
                                            int modoIdentificacion, int modoRelevante, int perfilRequerido,
                                            int estadoPerfil, bool noProveedor, int subTipoAlerta, double importeUSD,
                                            double limConsInu, double limRelevant, int personaCentral);
    // TdmMain.RecalculaPerfilMes, run inside the caller's transaction (it joins it; a
    // DbError undoes the caller's writes). Stand-in: nothing recomputed.
    virtual void RecalculaPerfilMes(TdmMain &dm, const QString &claveCliente, bool actividadEspecial,
                                    const QDate &fecha, double cotizacionOficial, double limConsInu,
                                    double limRelevant);
    // TdmMain.ReactivaAlertaAcumulacion, inside the caller's transaction as above. Stand-in:
    // nothing reactivated.
    virtual void ReactivaAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QDate &fecha);
    // TdmMain.EnviaAvisoAlerta: the compliance officer's mail of a detection. Stand-in: no
    // mail; the error log names the alert.
    virtual void EnviaAvisoAlerta(TdmMain &dm, const QString &asunto, int noRelevan, const QString &claveCliente,
                                  const QString &nombre);

    // ---- the save of a till operation ----
    // The writers below join the caller's transaction: a DbError they throw undoes the whole
    // save. Until the compliance's own are installed the writers refuse (DbError): an
    // operation that raised an alert is not saved without it. The profile is left alone and
    // the profile read answers level 0 with no average, so no average rule fires.
    struct AlertaOperacion
    {
        QString tipo; // "C" purchase, "V" sale
        int folio = 0;
        QDate fecha;
        QTime hora;
        int numeroDivisa = 0;
        double cotizOficial = 0;
        double cantidad = 0;
        QString claveEmp, claveCliente, observaciones, tipoRelev, tipoOperacion;
        int subTipo = 0;
        bool es24Horas = false;
    };
    // The alert-row writer's insert of an operation's alert, numbered inside the caller's
    // transaction and journaled; returns its NoRelevan. Stand-in: throws DbError.
    virtual int InsertaAlertaOperacion(TdmMain &dm, const AlertaOperacion &alerta);
    // TdmMain.RegistraAlertaAcumulacion inside the caller's transaction; the caller mails it
    // after the commit. Returns its NoRelevan. Stand-in: throws DbError.
    virtual int RegistraAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QString &tipo, int folio,
                                          const QDate &fecha, const QTime &hora, double cotizOficial,
                                          double cantidad, const QString &observaciones,
                                          const QString &tipoOperacion, const QDate &fechaDetec,
                                          const QString &opsRelInu);
    // TdmMain.ActualizaPerfilConOperacion inside the caller's transaction. Stand-in: nothing.
    virtual void ActualizaPerfilConOperacion(TdmMain &dm, const QString &claveCliente, int numeroDivisa,
                                             const QString &tipo, const QDate &fecha, bool casaOTransmisor,
                                             int opsPrevias, double pesosOperacion, double pesosPrevios,
                                             double usdOperacion, double usdPrevios, double limConsInu,
                                             double limRelevant);
    // TdmMain.DamePerfilTransaccional up to `fecha`: the level, the average USD per operation,
    // the level's percentage and whether the level monitors every operation. Stand-in: 0.
    virtual int DamePerfilTransaccional(TdmMain &dm, const QString &claveCliente, const QString &claveActividad,
                                        const QDate &fecha, double &promedioUSD, double &porcentaje,
                                        bool &todasOps);
    // TdmMain.EnviaAvisoAutorizacion. Stand-in: no mail; the error log names the operation.
    virtual void EnviaAvisoAutorizacion(TdmMain &dm, const QString &tipo, double cantidad, const QString &divisa,
                                        const QString &claveCliente, const QString &nombre,
                                        const QString &autorizo);
};
