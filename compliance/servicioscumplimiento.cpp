/*
 * Gives the rest of the program one class through which to reach the compliance modules: risk
 * matrix, transactional profile, customer file checks, alerts and notices. The methods hold no
 * state and take no decisions of their own; they pass the database module and the arguments on,
 * and some first pack the arguments into a record or unpack one afterwards. Nothing here catches
 * exceptions, so a database error from a module goes on to the caller. Many parameters are
 * neighbours of the same type, so their order needs care in any change.
 */
#include "compliance/servicioscumplimiento.h"

#include "compliance/lists/relevan.h"
#include "compliance/screening/alertaacumulacion.h"
#include "compliance/screening/avisosoficial.h"
#include "compliance/screening/expediente.h"
#include "compliance/screening/matrizriesgo.h"
#include "compliance/screening/perfiltransaccional.h"
#include "compliance/usrinusual.h"

#include <QApplication>

bool ServiciosCumplimiento::EvaluaMatrizRiesgo(TdmMain &dm, const QString &claveCliente, const QString &claveCiudad,
                                               const QString &claveEstado, const QDate &fecha, double &puntaje,
                                               QString &tipoOperaciones)
{
    return MatrizRiesgo::EvaluaMatrizRiesgo(dm, claveCliente, claveCiudad, claveEstado, fecha, puntaje,
                                            tipoOperaciones);
}

short ServiciosCumplimiento::DameNivelTransaccional(TdmMain &dm, bool casaOTransmisor, double importeUSD)
{
    return PerfilTransaccional::DameNivelTransaccional(dm, casaOTransmisor, importeUSD);
}

bool ServiciosCumplimiento::AgregaUsuario(TdmMain &, const QString &claveCliente, bool automatico,
                                          const QString &observaciones, const QString &motivo, int clase,
                                          bool relacionado)
{
    // The routine called takes no database module, so that parameter is left unnamed. The last
    // argument is the active window, which Qt gives as null when no window of the application has
    // the focus.
    return TfrmUsrInusual::AgregaUsuario(claveCliente, automatico, observaciones, motivo, clase, relacionado,
                                         QApplication::activeWindow());
}

void ServiciosCumplimiento::DamePerfilInicial(TdmMain &dm, const QString &claveCliente, int &estado,
                                              double &importeUSD)
{
    // estado receives the kind of initial profile: 0 none, 1 captured, 3 made by the system. The
    // two methods below take a value named estadoPerfil and hand it on as tipoPerfilIni.
    PerfilTransaccional::DamePerfilInicial(dm, claveCliente, estado, importeUSD);
}

bool ServiciosCumplimiento::ExigePerfilInicial(TdmMain &dm, const QString &claveCliente,
                                               const QString &tipoOperacion, int estadoPerfil, bool noProveedor,
                                               double importeUSD, double limConsInu, int personaCentral)
{
    // The record is filled by field name, so the order of the parameters does not matter here.
    // Only the fields this check is given are set; the others keep what a new Operacion starts
    // with.
    Expediente::Operacion op;
    op.claveCliente = claveCliente;
    op.tipo = tipoOperacion;
    op.tipoPerfilIni = estadoPerfil;
    // Both flags point the same way despite their names: noProveedor true is passed on as
    // esCliente true, without negation.
    op.esCliente = noProveedor;
    op.usd = importeUSD;
    op.limConsInu = limConsInu;
    op.idCentral = personaCentral;
    return Expediente::ExigePerfilInicial(dm, op);
}

bool ServiciosCumplimiento::ValidaExpedienteParaAlerta(TdmMain &dm, const QString &claveCliente,
                                                       const QString &tipoOperacion, int modoIdentificacion,
                                                       int modoRelevante, int perfilRequerido, int estadoPerfil,
                                                       bool noProveedor, int subTipoAlerta, double importeUSD,
                                                       double limConsInu, double limRelevant, int personaCentral)
{
    Expediente::Operacion op;
    op.claveCliente = claveCliente;
    op.tipo = tipoOperacion;
    // The integer modes shrink to yes or no: 0 is false, and 1 and 2 both become true, so the
    // check cannot tell one nonzero mode from another.
    op.identObligatoria = modoIdentificacion != 0;
    op.relevante = modoRelevante != 0;
    op.perfilRequerido = perfilRequerido != 0;
    op.tipoPerfilIni = estadoPerfil;
    op.esCliente = noProveedor;
    // The subtype and the relevant limit below, like the three flags above, are fields that
    // ExigePerfilInicial leaves unset.
    op.subTipo = subTipoAlerta;
    op.usd = importeUSD;
    op.limConsInu = limConsInu;
    op.limRelevant = limRelevant;
    op.idCentral = personaCentral;
    return Expediente::ValidaExpedienteParaAlerta(dm, op);
}

void ServiciosCumplimiento::RecalculaPerfilMes(TdmMain &dm, const QString &claveCliente, bool actividadEspecial,
                                               const QDate &fecha, double cotizacionOficial, double limConsInu,
                                               double limRelevant)
{
    // actividadEspecial arrives as casaOTransmisor, the flag for an exchange house or money
    // transmitter, and cotizacionOficial as the dollar rate used to compute the month again.
    PerfilTransaccional::RecalculaPerfilMes(dm, claveCliente, actividadEspecial, fecha, cotizacionOficial, limConsInu,
                                            limRelevant);
}

void ServiciosCumplimiento::ReactivaAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QDate &fecha)
{
    AlertaAcumulacion::ReactivaAlertaAcumulacion(dm, claveCliente, fecha);
}

void ServiciosCumplimiento::EnviaAvisoAlerta(TdmMain &dm, const QString &asunto, int noRelevan,
                                             const QString &claveCliente, const QString &nombre)
{
    // The name and the customer key change places here, since the routine called takes the name
    // first. Both are QString, so the wrong order would compile and send each in the other's
    // place.
    AvisosOficial::EnviaAvisoAlerta(dm, asunto, noRelevan, nombre, claveCliente);
}

int ServiciosCumplimiento::InsertaAlertaOperacion(TdmMain &dm, const AlertaOperacion &a)
{
    // This assigns the whole record, so it has to come before the fields below; they add to or
    // replace what the operation supplied.
    Relevan::TRCT_Relevan r =
        Relevan::DeOperacion(dm, a.tipo, a.folio, a.fecha, a.hora, a.numeroDivisa, a.cantidad);
    r.ClaveEmp = a.claveEmp;
    r.ClaveCliente = a.claveCliente;
    r.Observaciones = a.observaciones;
    r.TipoRelev = a.tipoRelev;
    r.SubTipoRelev = a.subTipo;
    r.TipoOperacion = a.tipoOperacion;
    // The detection date is the operation's own date. RegistraAlertaAcumulacion instead takes a
    // separate fechaDetec from its caller.
    r.FechaDetec = a.fecha;
    // An alert on a single operation carries no list of related operations, so whatever
    // DeOperacion may have put there is emptied.
    r.OpsRelInu.clear();
    r.TipCambOfic = a.cotizOficial;
    r.Es24Horas = a.es24Horas;
    // Set for every alert inserted through this method; AlertaOperacion has no say in it here.
    r.Bitacora = true;
    return Relevan::InsertaRelevan(dm, r);
}

int ServiciosCumplimiento::RegistraAlertaAcumulacion(TdmMain &dm, const QString &claveCliente, const QString &tipo,
                                                     int folio, const QDate &fecha, const QTime &hora,
                                                     double cotizOficial, double cantidad,
                                                     const QString &observaciones, const QString &tipoOperacion,
                                                     const QDate &fechaDetec, const QString &opsRelInu)
{
    // cotizOficial comes before cantidad, and both are double: swapping them would compile and
    // exchange the rate with the amount.
    return AlertaAcumulacion::RegistraAlertaAcumulacion(dm, claveCliente, tipo, folio, fecha, hora, cotizOficial,
                                                        cantidad, observaciones, tipoOperacion, fechaDetec, opsRelInu);
}

void ServiciosCumplimiento::ActualizaPerfilConOperacion(TdmMain &dm, const QString &claveCliente, int numeroDivisa,
                                                        const QString &tipo, const QDate &fecha, bool casaOTransmisor,
                                                        int opsPrevias, double pesosOperacion, double pesosPrevios,
                                                        double usdOperacion, double usdPrevios, double limConsInu,
                                                        double limRelevant)
{
    // The four amounts go in pairs, pesos and then dollars, each with the operation's own amount
    // before the earlier total. All are double, so only their position tells them apart.
    PerfilTransaccional::ActualizaPerfilConOperacion(dm, claveCliente, numeroDivisa, tipo, fecha, casaOTransmisor,
                                                     opsPrevias, pesosOperacion, pesosPrevios, usdOperacion,
                                                     usdPrevios, limConsInu, limRelevant);
}

int ServiciosCumplimiento::DamePerfilTransaccional(TdmMain &dm, const QString &claveCliente,
                                                   const QString &claveActividad, const QDate &fecha,
                                                   double &promedioUSD, double &porcentaje, bool &todasOps)
{
    // The module fills a local summary and the out parameters are set after it returns, so an
    // exception leaves the caller's variables as they were.
    PerfilTransaccional::Resumen resumen;
    const int nivel = PerfilTransaccional::DamePerfilTransaccional(dm, claveCliente, claveActividad, fecha, resumen);
    // This is the average of the monthly averages, not of the monthly totals. With totals of 10000
    // and 20000 and averages of 1000 and 3000, the caller gets 2000 and not 15000. The average
    // total, the operations per month, the instrument and the operation types are dropped.
    promedioUSD = resumen.promPromedioUSD;
    porcentaje = resumen.porcentaje;
    todasOps = resumen.todasOps;
    return nivel;
}

void ServiciosCumplimiento::EnviaAvisoAutorizacion(TdmMain &dm, const QString &tipo, double cantidad,
                                                   const QString &divisa, const QString &claveCliente,
                                                   const QString &nombre, const QString &autorizo)
{
    // Here the customer key goes before the name, the reverse of the call in EnviaAvisoAlerta.
    AvisosOficial::EnviaAvisoAutorizacion(dm, tipo, cantidad, divisa, claveCliente, nombre, autorizo);
}
