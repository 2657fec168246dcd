#include "app/enlacesapp.h"

#include "cash/autodot.h"
#include "cash/auxcaja.h"
#include "cash/catcuentas.h"
#include "cash/cierreclte.h"
#include "cash/cyacltes.h"
#include "cash/cyactas.h"
#include "cash/denomin.h"
#include "cash/dotsrets.h"
#include "cash/entsal.h"
#include "cash/gastos.h"
#include "cash/monedas.h"
#include "cash/peticiones.h"
#include "cash/repcaja.h"
#include "cash/repecclte.h"
#include "cash/repedocta.h"
#include "cash/revcierreclte.h"
#include "cash/rptresumen.h"
#include "compliance/implistasdn.h"
#include "compliance/importsat.h"
#include "compliance/imppeps.h"
#include "compliance/listausrbloq.h"
#include "compliance/lists/boletin.h"
#include "compliance/lists/cliente.h"
#include "compliance/nivriesgo.h"
#include "compliance/parampld.h"
#include "compliance/reports/compquin.h"
#include "compliance/reports/consmsgint.h"
#include "compliance/reports/cuestcnbv.h"
#include "compliance/reports/envmens.h"
#include "compliance/reports/expalertas.h"
#include "compliance/reports/exportmsgint.h"
#include "compliance/reports/montot.h"
#include "compliance/reports/opsinu.h"
#include "compliance/reports/opspreoc.h"
#include "compliance/reports/opsrelev.h"
#include "compliance/reports/selarchsuc.h"
#include "compliance/screening/avisosoficial.h"
#include "compliance/screening/buscqeq.h"
#include "compliance/screening/cribado.h"
#include "compliance/servicioscumplimiento.h"
#include "compliance/usrbloq.h"
#include "compliance/usrinusual.h"
#include "core/datamain.h"
#include "core/operacionesperiodo.h"
#include "customers/actperfiles.h"
#include "customers/buscacodpos.h"
#include "customers/buscclte.h"
#include "customers/clientes.h"
#include "customers/consultaclte.h"
#include "customers/cribadonombres.h"
#include "customers/frmcredencial.h"
#include "customers/frmdepuracltes.h"
#include "customers/frmusrriesgo.h"
#include "customers/geografia.h"
#include "customers/grfhistclte.h"
#include "customers/imagenes.h"
#include "customers/opscltesgdes.h"
#include "customers/rptexp.h"
#include "customers/rptusrrelacionados.h"
#include "customers/rptvencid.h"
#include "customers/sectores.h"
#include "customers/selectorescatalogo.h"
#include "customers/tiposid.h"
#include "dayclose/calculo.h"
#include "dayclose/grafhisttc.h"
#include "dayclose/impdia.h"
#include "dayclose/impfolios.h"
#include "dayclose/relcxv.h"
#include "dayclose/repperiodo.h"
#include "dayclose/rever.h"
#include "dayclose/rptcortegral.h"
#include "dayclose/rptopsdocto.h"
#include "interchange/actciudsycp.h"
#include "interchange/actpaises.h"
#include "interchange/confmail.h"
#include "interchange/copydb.h"
#include "interchange/correodatamain.h"
#include "interchange/diasnocnbv.h"
#include "interchange/envinfo.h"
#include "interchange/envmail.h"
#include "interchange/exportarcontpaq.h"
#include "interchange/exportcltes.h"
#include "interchange/exportgen.h"
#include "interchange/exportops.h"
#include "interchange/getinfodia.h"
#include "interchange/importcltes.h"
#include "interchange/imppolizas.h"
#include "interchange/pasehist.h"
#include "interchange/polizadia.h"
#include "interchange/recmail.h"
#include "interchange/selarchsuc.h"
#include "orders/accionespago.h"
#include "orders/bonifs.h"
#include "orders/cancliq.h"
#include "orders/cierrecomp.h"
#include "orders/edocomp.h"
#include "orders/exportords.h"
#include "orders/impords.h"
#include "orders/ordenes.h"
#include "orders/ordxclte.h"
#include "orders/pagocomps.h"
#include "orders/rptorcomp.h"
#include "orders/servlin.h"
#include "orders/servs.h"
#include "pawn/artsremate.h"
#include "pawn/chkempe.h"
#include "pawn/chqcamb.h"
#include "pawn/cobrocheq.h"
#include "pawn/edoctanegs.h"
#include "pawn/empenos.h"
#include "pawn/grpprods.h"
#include "pawn/negdocto.h"
#include "pawn/pagcheqneg.h"
#include "pawn/pagempe.h"
#include "pawn/pagoarts.h"
#include "pawn/paramempe.h"
#include "pawn/prods.h"
#include "pawn/remempe.h"
#include "pawn/rptempeclte.h"
#include "pawn/rptempenos.h"
#include "pawn/rptinfoempe.h"
#include "pawn/selcltar.h"
#include "pawn/unidades.h"
#include "pawn/vtaarts.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/buscacts.h"
#include "shell/cambpass.h"
#include "shell/cfgrecibos.h"
#include "shell/company.h"
#include "shell/conceptos.h"
#include "shell/confirma.h"
#include "shell/darcambio.h"
#include "shell/diasno.h"
#include "shell/divisas.h"
#include "shell/empresa.h"
#include "shell/geometria.h"
#include "shell/grupos.h"
#include "shell/main.h"
#include "shell/mensaje.h"
#include "shell/personal.h"
#include "shell/prefer.h"
#include "shell/seldb.h"
#include "shell/wait.h"
#include "till/canccomprob.h"
#include "till/compcaja.h"
#include "till/cribadodocumento.h"
#include "till/recibos.h"
#include "till/selopcomprob.h"
#include "till/selopfactura.h"
#include "till/setcotiz.h"
#include "till/ventcaja.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QTranslator>

namespace enlacesapp {

namespace {

template <class Ventana> void registra(TfrmMain &ventana, const char *comando)
{
    ventana.RegistraVentana(QString::fromLatin1(comando),
                            [](QWidget *duenio) -> QWidget * { return new Ventana(duenio); });
}

// A window of several kinds, one command for each: made on its kind, shown by its own method.
template <class Ventana>
void registraClases(TfrmMain &ventana, std::initializer_list<std::pair<const char *, int>> comandos)
{
    for (const auto &[comando, clase] : comandos) {
        TfrmMain::Apertura a;
        a.crea = [clase](QWidget *duenio) -> QWidget * {
            auto *w = new Ventana(duenio);
            w->PonClase(clase);
            return w;
        };
        a.muestra = [clase](QWidget *w) { static_cast<Ventana *>(w)->MuestraReporte(clase); };
        ventana.RegistraVentana(QString::fromLatin1(comando), std::move(a));
    }
}

template <class Ventana> void abreModal(QWidget *duenio)
{
    // A window of its own over the caller, not a child drawn inside it.
    auto *w = new Ventana(duenio);
    w->setWindowFlag(Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Sized to its grid's headings and centred over the caller, as a command's window is.
    geometria::alMostrarse(w, duenio);
    apoyo::muestraModal(w);
}

void registraAdministracion(TfrmMain &ventana, TdmMain &)
{
    // The company's "Ciudades..." opens the cities' catalogue, which lives past the shell.
    ventana.RegistraVentana(QStringLiteral("mnuEmpresas"), [](QWidget *duenio) -> QWidget * {
        auto *empresa = new TfrmEmpresa(duenio);
        empresa->abreCiudades = &TfrmCiudades::Muestra;
        return empresa;
    });
    registra<TfrmPersonal>(ventana, "mnuUsuarios");
    registra<TfrmCambPass>(ventana, "mnuCambPass");
    TfrmMain::Apertura preferencias;
    preferencias.crea = [](QWidget *duenio) -> QWidget * {
        auto *prefer = new TfrmPrefer(duenio);
        prefer->seleccionaImagen = [prefer](const QString &filtro) {
            return TfrmSelImg::SeleccionaImagen(filtro, prefer);
        };
        prefer->pideArchivo = [prefer](const QString &inicio, int modo, const QString &mascara) {
            const QString local = TfrmSelArchSuc::Proveedor(prefer).PideArchivo(inicio, modo, mascara);
            return local.isEmpty() ? local : rutas::aGuardada(QDir::toNativeSeparators(local));
        };
        return prefer;
    };
    preferencias.muestra = [](QWidget *w) { static_cast<TfrmPrefer *>(w)->MuestraPreferencias(0); };
    ventana.RegistraVentana(QStringLiteral("mnuPrefer"), std::move(preferencias));
}

void registraCatalogos(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmGrupos>(ventana, "mnuGrupos");
    registra<TfrmDivisas>(ventana, "mnuDivisas");
    TfrmMain::Apertura cotizaciones;
    cotizaciones.crea = [](QWidget *duenio) -> QWidget * { return new TfrmSetCotiz(duenio); };
    cotizaciones.muestra = [](QWidget *w) { static_cast<TfrmSetCotiz *>(w)->MuestraCotizaciones(); };
    ventana.RegistraVentana(QStringLiteral("mnuSetCotiz"), std::move(cotizaciones));
    registra<TfrmConceptos>(ventana, "mnuConceptos");
    registra<TfrmCompany>(ventana, "mnuBancos");
    registra<TfrmDiasNo>(ventana, "mnuDiasNo");
}

// The places, occupations, groups and document types that the customers' files point at.
void registraCatalogosClientes(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmPaises>(ventana, "mnuPaises");
    registra<TfrmEstados>(ventana, "mnuEstados");
    registra<TfrmCiudades>(ventana, "mnuCiudades");
    registra<TfrmSector>(ventana, "mnuSector");
    registra<TfrmGpoCltes>(ventana, "mnuGpoCltes");
    registra<TfrmTiposId>(ventana, "mnuTiposId");
    registra<TfrmDepuraCltes>(ventana, "mnuDepuraCltes");
    ventana.RegistraAccion(QStringLiteral("mnuIdDesign"), [&ventana] {
        TfrmCredencial diseno(&ventana);
        diseno.exec();
    });
    registra<TfrmActPerfiles>(ventana, "mnuActPerfiles");

    // The customer reports. The related-persons window is kept between calls; the customer file
    // prints its partners, officers and beneficial owners through it at once.
    for (const auto &[comando, tipo] :
         {std::pair{"mnuReportedeUsuariosRelacionados", 0}, std::pair{"mnuRptPersonasRelacionadas", 1}})
        ventana.RegistraAccion(QString::fromLatin1(comando),
                               [tipo = tipo] { frmRptUsrRelacionados()->MuestraReporte(QString(), 1, tipo); });
    TfrmClientes::enlaces().reporteRelacionados = [](const QString &clave, int tipo) {
        frmRptUsrRelacionados()->MuestraReporte(clave, 0, tipo);
    };
    ventana.RegistraAccion(QStringLiteral("mnuVencId"),
                           [&ventana] { (new TfrmRptVencId(&ventana))->MuestraReporte(1, 1); });
    ventana.RegistraAccion(QStringLiteral("IReportedeExpedientes1"),
                           [&ventana] { (new TfrmRptExp(&ventana))->MuestraReporte(0); });
    DataMain::instalaReporteIdentificaciones([&ventana] { (new TfrmRptVencId(&ventana))->MuestraReporte(0, 0); });

    // The sub-record windows' catalogue buttons open the catalogue over the window; on return the
    // window fills its list again from the table, so no key needs handing back.
    SelectoresCatalogo::Ciudades = [](QWidget *duenio) -> std::optional<QString> {
        abreModal<TfrmCiudades>(duenio);
        return std::nullopt;
    };
    SelectoresCatalogo::TiposId = [](QWidget *duenio) -> std::optional<QString> {
        abreModal<TfrmTiposId>(duenio);
        return std::nullopt;
    };
    SelectoresCatalogo::Sectores = [](QWidget *duenio) -> std::optional<QString> {
        abreModal<TfrmSector>(duenio);
        return std::nullopt;
    };
    // "Agregar uno Nuevo..." and "Editar o Consultar los Datos..." of the customer search.
    TfrmBuscClte::PonArchivoCliente(
        [](QWidget *duenio, QString &clave, bool nuevo, bool editar, bool registra, int nivel) {
            QString ident;
            TfrmClientes::AbreUsuario(clave, ident, nuevo, editar, registra, nivel, duenio);
        });

    // The catalogue of customers: the picker without "Seleccionar", with the new, edit and
    // delete buttons, no central registration and level 1; what it hands back is not used.
    TfrmMain::Apertura clientes;
    clientes.crea = [](QWidget *duenio) -> QWidget * { return new TfrmBuscClte(duenio); };
    clientes.muestra = [](QWidget *w) {
        QString clave, ident, claveId;
        int persona = -1;
        static_cast<TfrmBuscClte *>(w)->BuscaUsuario(clave, ident, claveId, persona, QString(), false, true, true, true,
                                                     false, 1);
        w->deleteLater();
    };
    ventana.RegistraVentana(QStringLiteral("mnuClientes"), std::move(clientes));
    ventana.RegistraAccion(QStringLiteral("mnuGrfHistClte"),
                           [&ventana] { TfrmGrfHistClte::MuestraGrafica(QString(), &ventana); });
}

void registraUtilerias(TfrmMain &ventana, TdmMain &)
{
    // The postal-code search from the file menu only looks: nothing is chosen.
    TfrmMain::Apertura codigos;
    codigos.crea = [](QWidget *duenio) -> QWidget * { return new TfrmBuscCodPos(duenio); };
    codigos.muestra = [](QWidget *w) {
        QString codigo, asentamiento;
        static_cast<TfrmBuscCodPos *>(w)->BuscaCodigoPostal(0, codigo, asentamiento);
        w->deleteLater();
    };
    ventana.RegistraVentana(QStringLiteral("mnuBuscCPs"), std::move(codigos));
    registra<TfrmConfEMail>(ventana, "mnuConfEmail");
    registra<TfrmCfgRecibos>(ventana, "mnuCfgRecibos");
    // After a switch of books the status bar shows the person who logged in again.
    ventana.RegistraVentana(QStringLiteral("mnuSelDB"), [&ventana](QWidget *duenio) -> QWidget * {
        auto *seleccion = new TfrmSelDB(duenio);
        seleccion->enlaces.muestraUsuario = [&ventana] { ventana.MuestraUsuario(); };
        return seleccion;
    });
}

// The official catalogues that arrive as files: the postal codes and the non-business days
// from the menu, the country keys and the non-business days at start-up.
void registraCatalogosOficiales(TfrmMain &ventana, TdmMain &)
{
    ventana.RegistraAccion(QStringLiteral("mnuActCiudsYCp"), [&ventana] { abreModal<TfrmActCiudsYCp>(&ventana); });
    ventana.RegistraAccion(QStringLiteral("mnuDiasNoCNBV"), [&ventana] { TfrmDiasNoCBNV::MuestraDias(&ventana); });
    ventana.enlaces.actualizaPaises = [&ventana] { abreModal<TfrmActPaises>(&ventana); };
    ventana.enlaces.actualizaDiasNoCNBV = [&ventana](const QString &archivo) {
        TfrmActDiasNoCNBV::ActualizaDesdeArchivo(archivo, &ventana);
    };
}

// The money-laundering prevention's list windows.
void registraCumplimiento(TfrmMain &ventana, TdmMain &dm)
{
    registra<TfrmBoletin>(ventana, "mnuBoletin");
    registra<TfrmParamPLD>(ventana, "mnuParamPLD");
    registra<TfrmNivRiesgo>(ventana, "mnuNivRiesgo");
    // The unusual-operation capture, for the detection window and for the customer windows.
    static AltaInusualVentana altaInusual;
    Detecciones::AltaInusual::instala(&altaInusual);
    TfrmMain::Apertura qeq;
    qeq.crea = [](QWidget *duenio) -> QWidget * { return new TfrmBuscQeQ(duenio); };
    qeq.muestra = [](QWidget *w) {
        static_cast<TfrmBuscQeQ *>(w)->MuestraBusqueda();
        w->deleteLater();
    };
    ventana.RegistraVentana(QStringLiteral("mnuBuscQeQ"), std::move(qeq));
    // The list updates, and the detection window after one that found customers.
    for (const auto &[comando, modo] : {std::pair{"mnuActPersBloq", 0}, std::pair{"mnuActListaSDN", 1}})
        ventana.RegistraAccion(QString::fromLatin1(comando), [&ventana, modo = modo] {
            if (ImpListaSDN::MuestraActualizacion(modo, &ventana))
                UsrBloq::Muestra(&ventana);
        });
    ventana.RegistraAccion(QStringLiteral("mnuUsrBloqs"), [&ventana] { UsrBloq::Muestra(&ventana); });
    // The hand-kept lists; a person added under a customer's name opens the detections after.
    ventana.RegistraAccion(QStringLiteral("mnuListaOFAC"), [&ventana] {
        TfrmListaPSR lista(&ventana);
        lista.setWindowFlag(Qt::Window);
        lista.exec();
    });
    ventana.RegistraAccion(QStringLiteral("mnuListaPSR"), [&ventana] {
        bool detectado = false;
        {
            TfrmListaUsrBloq lista(&ventana);
            lista.setWindowFlag(Qt::Window);
            detectado = lista.MuestraLista();
        }
        if (detectado)
            UsrBloq::Muestra(&ventana);
    });
    ventana.RegistraAccion(QStringLiteral("mnuPEPsZut"), [&ventana] {
        TfrmImpPEPs peps(&ventana);
        peps.setWindowFlag(Qt::Window);
        peps.MuestraLista();
    });
    // The tax-authority list, and the review of unusual operations after an update that alerted customers.
    ImportSAT::PonRevisionInusuales([](QWidget *duenio) { OpsInu::Muestra(duenio); });
    ventana.RegistraAccion(QStringLiteral("mnuSAT"), [&ventana] { ImportSAT::MuestraLista(&ventana); });
    // The review of the unusual operations, the relevant and the internal worrying ones, and their files.
    ventana.RegistraAccion(QStringLiteral("mnuOpsInu"), [&ventana] { OpsInu::Muestra(&ventana); });
    ventana.RegistraAccion(QStringLiteral("mnuOpsRelev"), [&ventana] { OpsRelev::Muestra(&ventana); });
    ventana.RegistraAccion(QStringLiteral("mnuOpsPreoc"), [&ventana] { OpsPreoc::Muestra(&ventana); });
    // The anonymous messages to the officer, the alerts export and the supervisor's statistics.
    registra<TfrmMsgInterno>(ventana, "mnuEnvMsgOficial");
    registra<TfrmConsMsgInt>(ventana, "mnuConsMsgInt");
    registra<TfrmExportMsgInt>(ventana, "mnuExportMsgInt");
    registra<TfrmExpAlertas>(ventana, "mnuExpAlertas");
    registra<TfrmRepCuestCNBV>(ventana, "mnuRptCuestCNBV");
    // The quarterly report of cash purchases of US dollars, its branch files and its XML file.
    registra<TfrmCompQuin>(ventana, "mnuCompQuin");
    // The quarter's total amounts per currency and counterpart institution, and their files.
    registra<TfrmMonTot>(ventana, "mnuRptTotMon");
    // The start-up reminders of alerts waiting for a ruling or a report and of expiring files.
    ventana.enlaces.avisaAlertasPendientes = [&dm] { AvisosOficial::AvisaAlertasPendientes(dm); };
    ventana.enlaces.avisaVencimientos = [&dm] { AvisosOficial::AvisaVencimientos(dm); };
    registra<TfrmUsrRiesgo>(ventana, "mnuUsuariosRiesgo");
    registra<TfrmOpsCltesGdes>(ventana, "mnuRptOpsCltesGdes");
}

// The day close and its reversal. The close asks, once it is gone, for the update of the
// blocked-persons and SDN/OFAC lists, and the detection window follows one that found customers.
void registraCierre(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmCalculo>(ventana, "mnuCalculo");
    registra<TfrmRevertir>(ventana, "mnuRevertir");
    ventana.enlaces.actualizaListasCierre = [&ventana] {
        if (ImpListaSDN::MuestraActualizacion(-1, &ventana))
            UsrBloq::Muestra(&ventana);
    };
}

// The cash of the till and of each cashier.
// The customer search in selection mode, as the windows that name a customer open it: the key
// chosen, empty when none.
QString eligeCliente(QWidget *duenio, const QString &texto, bool nuevo, bool editar, bool registra, int nivel)
{
    TfrmBuscClte busca(duenio);
    busca.setWindowFlag(Qt::Window);
    QString clave, ident, claveId;
    int persona = -1;
    busca.BuscaUsuario(clave, ident, claveId, persona, texto, true, nuevo, editar, false, registra, nivel);
    return clave;
}

void registraEfectivo(TfrmMain &ventana, TdmMain &)
{
    // A deposit's or withdrawal's customer: select, new and edit, no delete, no central registration, level 1.
    TfrmCyACtas::buscaUsuario() = [](QWidget *duenio, const QString &texto) {
        return eligeCliente(duenio, texto, true, true, false, 1);
    };
    registra<TfrmEntSal>(ventana, "mnuEntSal");
    registra<TfrmGastos>(ventana, "mnuGastos");
    registra<TfrmDotsRets>(ventana, "mnuDotsRets");
    registra<TfrmAutoDot>(ventana, "mnuRetiroGral");
    registra<TfrmDenomin>(ventana, "mnuDenomin");
    registra<TfrmAuxCaja>(ventana, "mnuAuxCaja");
    registra<TfrmMonedas>(ventana, "mnuMonedas");
    registra<TfrmCuentas>(ventana, "mnuCuentas");
    registra<TfrmCyACtas>(ventana, "mnuCyACtas");
    registra<TfrmRepEdoCta>(ventana, "mnuImpEdoCta");
    // The customers' current accounts: the entries' customer as for the cheque accounts, the
    // statements' in pure selection.
    TfrmCyACltes::buscaUsuario() = [](QWidget *duenio, const QString &texto) {
        return eligeCliente(duenio, texto, true, true, false, 1);
    };
    TfrmRepECClte::buscaUsuario() = [](QWidget *duenio, const QString &texto) {
        return eligeCliente(duenio, texto, false, false, false, -1);
    };
    registra<TfrmCyACltes>(ventana, "mnuCyACltes");
    registra<TfrmRepECClte>(ventana, "mnuECClte");
    registra<TfrmCierreClte>(ventana, "mnuCierrClte");
    registra<TfrmRevCierreClte>(ventana, "mnuRevCClte");
}

// The transfer companies' orders and bonuses.
void registraOrdenes(TfrmMain &ventana, TdmMain &)
{
    // An order's beneficiary: select, new and edit, no delete, no central registration, level 1;
    // a cashier edits the beneficiary's file the same way.
    TfrmOrdenes::buscaUsuario() = [](QWidget *duenio, const QString &texto) {
        return eligeCliente(duenio, texto, true, true, false, 1);
    };
    TfrmOrdenes::abreUsuario() = [](QWidget *duenio, const QString &clave) {
        QString editada = clave, ident;
        TfrmClientes::AbreUsuario(editada, ident, false, true, false, 1, duenio);
    };
    registra<TfrmOrdenes>(ventana, "mnuOrdenes");
    PagoOrdenes::instaladas() = AccionesPago::Crea();
    registra<TfrmBonifs>(ventana, "mnuBonifs");
    registra<TfrmExportOrds>(ventana, "mnuExportOrds");
    registra<TfrmImpOrds>(ventana, "mnuImpOrds");
    // The services' customer: select, new and edit, no delete, no central registration, level 1.
    TfrmServs::buscaUsuario() = [](QWidget *duenio, const QString &texto) {
        return eligeCliente(duenio, texto, true, true, false, 1);
    };
    TfrmServs::darCambio() = [](QWidget *duenio, double importe, const QString &divisa) {
        double recibido = 0, cambio = 0;
        (new TfrmDarCambio(duenio))->PideCantidadRecibida(recibido, cambio, importe, false, divisa);
    };
    registra<TfrmServs>(ventana, "mnuRecServs");
    registra<TfrmServLin>(ventana, "mnuServLin");
    registra<TfrmPagoComps>(ventana, "mnuSelServs");
    registra<TfrmCancLiq>(ventana, "mnuCancLiqs");
    // The companies' monthly close and its reversal, from the orders and the services menus.
    for (const char *comando : {"mnuCierreEnOrds", "mnuCierreComp"})
        registra<TfrmCierreComp>(ventana, comando);
    for (const char *comando : {"mnuReverEnOrds", "mnuReverCrComp"})
        registra<TfrmRevCrComp>(ventana, comando);
    // The companies' statements and lists, each window on its kind.
    registraClases<TfrmEdoCompany>(
        ventana, {{"mnuRptEdoCompOrds", 0}, {"mnuRptEdoCompany", 1}, {"mnuRptPagoComp", 2}, {"mnuRptServs", 3}});
    // The order reports: per company on each kind, and per customer.
    registraClases<TfrmRptOrComp>(ventana, {{"mnuRptOrdxComp", 0}, {"mnuRptOrdPagadas", 1}, {"mnuRepOrdsPend", 2}});
    registra<TfrmOrdxClte>(ventana, "mnuRptOrdxClte");
}

// The cashier reports and the position, each window on its kind. The position and the
// existences that do not ask for the date print at once: a routine, no window shown.
void registraReportesCaja(TfrmMain &ventana, TdmMain &)
{
    for (const auto &[comando, clase] : {std::pair{"mnuRepCajero", 0}, std::pair{"mnuRepCajas", 1}}) {
        TfrmMain::Apertura a;
        a.crea = [clase](QWidget *duenio) -> QWidget * {
            auto *w = new TfrmRepCaja(duenio);
            w->PonClase(clase);
            return w;
        };
        a.muestra = [clase](QWidget *w) { static_cast<TfrmRepCaja *>(w)->MuestraReporte(clase); };
        ventana.RegistraVentana(QString::fromLatin1(comando), std::move(a));
    }
    TfrmMain::Apertura resumen;
    resumen.crea = [](QWidget *duenio) -> QWidget * { return new TfrmRptResumen(duenio); };
    resumen.muestra = [](QWidget *w) { static_cast<TfrmRptResumen *>(w)->MuestraReporte(true, 0); };
    ventana.RegistraVentana(QStringLiteral("mnuRptResumen"), std::move(resumen));
    for (const auto &[comando, clase] : {std::pair{"btPosicion", 0}, std::pair{"mnuRptExistAll", 1}})
        ventana.RegistraAccion(QString::fromLatin1(comando),
                               [&ventana, clase] { (new TfrmRptResumen(&ventana))->MuestraReporte(false, clase); });
}

// The day's reports: one daily reports window, made once and laid out for each command's kind;
// the general detail and the concentrate each in a window of its own.
void registraReportesDia(TfrmMain &ventana, TdmMain &)
{
    for (const auto &[comando, clase] :
         {std::pair{"mnuRepOpsDia", 1}, std::pair{"mnuRepOpsEmp", 2}, std::pair{"mnuRepBalance", 3},
          std::pair{"mnuRepRelCont", 4}, std::pair{"mnuRepGenCont", 6}, std::pair{"mnuRptPolGen", 7},
          std::pair{"mnuRptExisten", 8}}) {
        TfrmMain::Apertura a;
        a.crea = [](QWidget *duenio) -> QWidget * { return new TfrmImpDia(duenio); };
        a.muestra = [clase](QWidget *w) { static_cast<TfrmImpDia *>(w)->MuestraReporte(clase); };
        ventana.RegistraVentana(QString::fromLatin1(comando), std::move(a));
    }
    for (const auto &[comando, clase] : {std::pair{"mnuRptCorteGral", 0}, std::pair{"mnuRptConcentrado", 1}}) {
        TfrmMain::Apertura a;
        a.crea = [clase](QWidget *duenio) -> QWidget * {
            auto *w = new TfrmRptCorteGral(duenio);
            w->PonClase(clase);
            return w;
        };
        a.muestra = [clase](QWidget *w) { static_cast<TfrmRptCorteGral *>(w)->MuestraReporte(clase); };
        ventana.RegistraVentana(QString::fromLatin1(comando), std::move(a));
    }
}

// The period reports and those of a closed day, each in a window of its own; the document
// and cheque operations in one window per kind.
void registraReportesPeriodo(TfrmMain &ventana, TdmMain &)
{
    // The customer of a period report is only chosen, never added or changed.
    TfrmVentanaPeriodo::PonBuscaUsuario(
        [](QWidget *duenio, const QString &texto) { return eligeCliente(duenio, texto, false, false, false, 1); });
    auto registra = [&ventana](const char *comando, std::function<QWidget *(QWidget *)> crea) {
        ventana.RegistraVentana(QString::fromLatin1(comando), std::move(crea));
    };
    registra("mnuImpRelUti", [](QWidget *d) -> QWidget * { return new TfrmImpRelUtil(d); });
    registra("mnuRepOpsClte", [](QWidget *d) -> QWidget * { return new TfrmRepOpsClte(d); });
    registra("mnuRptOpsPeriodo", [](QWidget *d) -> QWidget * { return new TfrmRptOpsPeriodo(d); });
    registra("mnuRepEntSal", [](QWidget *d) -> QWidget * { return new TfrmRepEntSal(d); });
    registra("mnuRepIngrEgr", [](QWidget *d) -> QWidget * { return new TfrmRptIngEgr(d); });
    registra("mnuRepCxV", [](QWidget *d) -> QWidget * { return new TfrmRelCxV(d); });
    registra("mnuImpFolios", [](QWidget *d) -> QWidget * { return new TfrmImpFolios(d); });
    registra("mnuGrafHistTC", [](QWidget *d) -> QWidget * { return new TfrmGrafHistTC(d); });
    for (const auto &[comando, clase] : {std::pair{"mnuRptOpsDocto", 0}, std::pair{"mnuRptCheqCamb", 1}}) {
        TfrmMain::Apertura a;
        a.crea = [](QWidget *duenio) -> QWidget * { return new TfrmRptOpsDocto(duenio); };
        a.muestra = [clase](QWidget *w) { static_cast<TfrmRptOpsDocto *>(w)->MuestraReporte(clase); };
        ventana.RegistraVentana(QString::fromLatin1(comando), std::move(a));
    }
}

// An accepted new version ends the program, which starts the updater on its way out.
void registraVersiones(TfrmMain &ventana, TdmMain &dm)
{
    TfrmBuscActs::PonFuenteVersion([] {
        QString version;
        TfrmMain::DameVersion(version);
        return version;
    });
    TfrmMain::Apertura busca;
    busca.crea = [](QWidget *duenio) -> QWidget * { return new TfrmBuscActs(duenio); };
    busca.muestra = [&ventana, &dm](QWidget *w) {
        const auto respuesta = static_cast<TfrmBuscActs *>(w)->BuscaActualizacion(true);
        // A new window each time, so this routine frees it once it answered.
        w->deleteLater();
        if (respuesta == TfrmBuscActs::Aceptada) {
            dm.ActualizarAlSalir = true;
            QMetaObject::invokeMethod(&ventana, &QWidget::close, Qt::QueuedConnection);
        }
    };
    ventana.RegistraVentana(QStringLiteral("mnuBuscActs"), std::move(busca));
}

// The customer files' name screening, answered by the data module's.
class CribadoNombresDataMain : public CribadoNombres
{
public:
    explicit CribadoNombresDataMain(TdmMain &dm) : m_dm(dm) {}
    int BuscaNombreEnListas(const QString &nombre, const QString &apPaterno, const QString &apMaterno,
                            const QString &rfc, bool, QString &motivo) override
    {
        return m_dm.BuscaNombreEnListas(nombre, apPaterno, apMaterno, rfc, motivo);
    }
    QString DameErrorLista(int codigo) override
    {
        QString texto;
        TdmMain::DameErrorLista(codigo, texto);
        return texto;
    }
    QString DameNombreLista(int codigo) override
    {
        QString nombre;
        TdmMain::DameNombreLista(codigo, nombre);
        return nombre;
    }

private:
    TdmMain &m_dm;
};

// The list library's related persons, read from the customer files.
class RelacionesClientes : public Cliente::FuenteRelaciones
{
public:
    bool DameRelacionPersona(int idPersona, Cliente::RelacionPersona &relacion) override
    {
        TRCR_Relaciones r;
        r.Relacionado.IdPersona = idPersona;
        if (!ConsultaClte::DameRelacionPersona(r))
            return false;
        relacion.ClaveCliente = r.Cliente.ClaveCliente;
        relacion.IdRelTipo = r.IdRelTipo;
        relacion.Nombre = r.Relacionado.Nombre;
        relacion.ApellidoPaterno = r.Relacionado.ApellidoPaterno;
        relacion.ApellidoMaterno = r.Relacionado.ApellidoMaterno;
        relacion.PersonaMoral = r.Relacionado.PersonaMoral;
        return true;
    }
};

} // namespace

void EnlazaPresentacion(TfrmMain &ventana, TdmMain &dm)
{
    // The data module's mails (the authorization code, the notices) leave through the mail window.
    static EnvioCorreoVentana envioCorreo;
    DataMain::instalaEnvioCorreo(&envioCorreo);
    dm.Presentacion.estado = [&ventana](const QString &texto) { ventana.MuestraEstadoBDCentral(texto); };
    dm.Presentacion.progreso = [](const QString &texto) { frmMensaje()->MuestraMensaje(texto); };
    dm.Presentacion.cierraProgreso = [] { frmMensaje()->close(); };
    dm.Presentacion.espera = [&ventana](const QString &texto) {
        TfrmWait *espera = frmWait();
        (espera ? espera : new TfrmWait(&ventana))->MuestraEspera(texto);
    };
    dm.Presentacion.cierraEspera = [] {
        if (TfrmWait *espera = frmWait())
            espera->close();
    };
    // The risk matrix, the transactional levels and the unusual-operation capture the customer
    // windows ask for.
    static ServiciosCumplimiento cumplimiento;
    ServiciosPLD::instala(&cumplimiento);
    // Every screening of a person against the lists, for the data module's routines.
    static CribadoListas cribado;
    dm.PonServicioListas(&cribado);
    // The customer files and the document window ask the same screening through the data module.
    static CribadoNombresDataMain cribadoNombres(dm);
    CribadoNombres::instala(&cribadoNombres);
    // The detection of listed customers names the customer of a related person.
    static RelacionesClientes relaciones;
    Cliente::FuenteRelaciones::instala(&relaciones);
    CribadoDocumento::PonBuscaEnListas([&dm](int numeroBanco, const QString &noDocto, QString &motivo) {
        return dm.BuscaEnListas({}, {}, {}, {}, false, {}, numeroBanco, noDocto, false, motivo);
    });
    dm.Presentacion.aviso = [](const QString &texto) {
        frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"), texto, QString(), true, false, 255,
                                    16777215, 255);
    };
    dm.Presentacion.avisoControl = [](const QString &texto) {
        frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"), texto, QString(), true, false, 16777215,
                                    8388608, 65535);
    };
    // The receipts of the till's operations.
    static ImpresoraRecibos impresionRecibos;
    DataMain::instalaImpresionRecibos(&impresionRecibos);
    // The branch files of the quarterly reports are picked in the branch file window.
    static TfrmSelArchSuc::Proveedor selArchSuc;
    SelArchSuc::instala(&selArchSuc);
}

// The purchase and the sale windows: one of each at a time, told of every "Cambio en Divisas"
// while it is open.
template <typename Ventana>
void registraCaja(TfrmMain &ventana, TdmMain &dm, const QString &comando, Ventana *(*abierta)())
{
    ventana.RegistraVentana(
        comando, [abierta](QWidget *duenio) -> QWidget * { return abierta() ? nullptr : new Ventana(duenio); });
    auto antes = dm.receptorAvisos.divisasCambiadas;
    dm.receptorAvisos.divisasCambiadas = [antes, abierta] {
        if (antes)
            antes();
        if (Ventana *caja = abierta())
            caja->ActualizaDivisas();
    };
}

void registraCompras(TfrmMain &ventana, TdmMain &dm)
{
    registraCaja<TfrmCompCaja>(ventana, dm, QStringLiteral("mnuOpCompVent"), &frmCompCaja);
    registraCaja<TfrmVentCaja>(ventana, dm, QStringLiteral("mnuOpVentVent"), &frmVentCaja);
}

// The vouchers and invoices of the till's operations, and what they reach past the till: the
// customer file, the mail window and the change of person.
void registraFacturacion(TfrmMain &ventana, TdmMain &dm)
{
    registra<TfrmSelOpComprob>(ventana, "mnuSelOpsComprob");
    registra<TfrmSelOpFactura>(ventana, "mnuSelOpsFactura");
    registra<TfrmCancComprob>(ventana, "mnuCancComprob");
    EnlacesFacturacion &enlaces = EnlacesFacturacion::actuales();
    // The receiver of a voucher: the customer-only selection, on the main window.
    enlaces.eligeReceptor = [&ventana](QWidget *, const QString &clave, const QDate &fecha) -> std::optional<QString> {
        QString elegida = clave, archivo;
        int numeroDivisa = 0;
        QDate dia = fecha;
        if (!(new TfrmSelCltAr(&ventana))
                 ->SeleccionaUsuario(elegida, archivo, TfrmSelCltAr::SoloCliente, numeroDivisa, dia))
            return std::nullopt;
        return elegida;
    };
    enlaces.abreCliente = [&dm](QWidget *duenio, const QString &clave) {
        QString editada = clave, ident;
        TfrmClientes::AbreUsuario(editada, ident, false, true, false, dm.NivelEmpActual, duenio);
    };
    enlaces.enviaCorreo = [](const QString &titulo, const QString &remitente, const QString &servidor,
                             const QString &password, const QString &destinatarios, const QString &asunto,
                             const QString &adjunto1, const QString &adjunto2, const QStringList &cuerpo) {
        return (new TfrmEnviaMail)
            ->EnviaCorreo(titulo, remitente, servidor, password, destinatarios, asunto, adjunto1, adjunto2, false,
                          false, cuerpo);
    };
    enlaces.cambiaPersona = [&dm](QWidget *w) {
        return Peticiones::CambiaPersona(dm, Peticiones::Preguntas::delPrograma(), w);
    };
}

// The pawn shop: its settings, catalogues, tickets, payments, reports and balance analysis; their
// menu stays hidden, the commands work.
void registraEmpenos(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmParamEmpe>(ventana, "mnuParamEmpe");
    registra<TfrmUnidades>(ventana, "mnuUnidades");
    registra<TfrmGrpProds>(ventana, "mnuGrpProd");
    registra<TfrmProds>(ventana, "mnuProds");
    // The ticket's customer: select, new and edit, no delete, no central registration, level 1.
    TfrmEmpenos::buscaUsuario() = [](QWidget *duenio, const QString &texto) {
        return eligeCliente(duenio, texto, true, true, false, 1);
    };
    TfrmEmpenos::abreArticulos() = [](QWidget *duenio) { abreModal<TfrmProds>(duenio); };
    registra<TfrmEmpenos>(ventana, "mnuRecEmpenos");
    registra<TfrmChkEmpe>(ventana, "mnuChkEmpe");
    // The payer: select only, level 1; the change window over the amount received.
    TfrmPagEmpe::buscaUsuario() = [](QWidget *duenio, const QString &texto) {
        return eligeCliente(duenio, texto, false, false, false, 1);
    };
    TfrmPagEmpe::darCambio() = [](QWidget *duenio, double importe, const QString &divisa) {
        double recibido = 0, cambio = 0;
        (new TfrmDarCambio(duenio))->PideCantidadRecibida(recibido, cambio, importe, false, divisa);
    };
    registra<TfrmPagEmpe>(ventana, "mnuPagEmp");
    // The report's customer: select only, level 1.
    TfrmRptEmpeClte::buscaUsuario() = [](QWidget *duenio, const QString &texto) {
        return eligeCliente(duenio, texto, false, false, false, 1);
    };
    registra<TfrmRptEmpeClte>(ventana, "mnuRptEmpeClte");
    registra<TfrmRptInfoEmpe>(ventana, "mnuRptInfoEmpe");
    // The sale stock: the pass of forfeited tickets, the stock and its reception, the remates
    // and remissions, and the payment to consignors.
    registra<TfrmRemEmpe>(ventana, "mnuRemate");
    registra<TfrmArtsRemate>(ventana, "mnuArtsRemate");
    registra<TfrmVtaArts>(ventana, "mnuVtaArts");
    registra<TfrmPagoArts>(ventana, "mnuPagoArts");
}

// The loans against documents, their payments and statements; their menu stays hidden too.
void registraNegociaciones(TfrmMain &ventana, TdmMain &)
{
    // The customer of a loan or of a payment is only chosen, never added or changed.
    TfrmNegDocto::buscaUsuario() = [](QWidget *duenio, const QString &texto, int nivel) {
        return eligeCliente(duenio, texto, false, false, false, nivel);
    };
    TfrmPagCheqNeg::buscaUsuario() = [](QWidget *duenio, const QString &texto, int nivel) {
        return eligeCliente(duenio, texto, false, false, false, nivel);
    };
    registra<TfrmNegDocto>(ventana, "mnuDoctoNeg");
    registra<TfrmPagCheqNeg>(ventana, "mnuPagCheqNeg");
    registra<TfrmEdoCtaNegs>(ventana, "mnuRptEdoCtaNegs");
    // The owner of an exchanged cheque: select, new and edit, no delete, no central registration, level 1.
    TfrmChqCamb::buscaUsuario() = [](QWidget *duenio, const QString &texto) {
        return eligeCliente(duenio, texto, true, true, false, 1);
    };
    registra<TfrmChqCamb>(ventana, "mnuCheqCamb");
    registra<TfrmCobroCheq>(ventana, "mnuCobroCheq");
    // The pawn, negotiation and stock reports: one window per command, laid out for its kind.
    const char *reportes[] = {"mnuRptRelEmpenos",    "mnuRptPagsEmpe",  "mnuRptEmpeVenc",   "mnuRptEmpeActiv",
                              "mnuRptNegRecibidas",  "mnuRptPagNegs",   "mnuRptArtsRemate", "mnuRptVtaArts",
                              "mnuRptArtsEmpeActiv", "mnuRptEmpeRemat", "mnuRptRelInter"};
    for (int clase = 0; clase < 11; ++clase) {
        TfrmMain::Apertura a;
        a.crea = [clase](QWidget *duenio) -> QWidget * {
            auto *w = new TfrmRptEmpenos(duenio);
            w->PonClase(clase);
            return w;
        };
        a.muestra = [clase](QWidget *w) { static_cast<TfrmRptEmpenos *>(w)->MuestraReporte(clase); };
        ventana.RegistraVentana(QString::fromLatin1(reportes[clase]), std::move(a));
    }
}

// The customer files between sites and for the supervisor.
void registraArchivosClientes(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmExportCltes>(ventana, "mnuExportCltes");
    registra<TfrmImportCltes>(ventana, "mnuImportCltes");
}

// The day's journal policy, the printing of policies over a range and the accounting export.
void registraPolizas(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmPolizaDia>(ventana, "mnuRepGenUtil");
    registra<TfrmImpPolizas>(ventana, "mnuRptPolizas");
    registra<TfrmExportarContPaq>(ventana, "mnuExpPolizas");
}

// The operations of a period in their layouts, and the day's totals file.
void registraExportacionOperaciones(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmExportOps>(ventana, "mnuExpOps");
    registra<TfrmExportGen>(ventana, "mnuExportGen");
}

// A day's operations and journal between sites, by mail or folder.
void registraInfoDia(TfrmMain &ventana, TdmMain &dm)
{
    registra<TfrmEnvInfo>(ventana, "mnuEnvioEmail");
    registra<TfrmGetInfoDia>(ventana, "mnuGetInfoDia");
    ventana.RegistraAccion(QStringLiteral("mnuRecMail"),
                           [&ventana, &dm] { TfrmRecMail::mnuRecMailClick(dm, &ventana); });
}

// The backup of the main database and the month's history database.
void registraRespaldos(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmCopyDb>(ventana, "mnuCopyDb");
    registra<TfrmPaseHist>(ventana, "mnuPaseHist");
}

void RegistraVentanas(TfrmMain &ventana, TdmMain &dm)
{
    registraAdministracion(ventana, dm);
    registraCatalogos(ventana, dm);
    registraCatalogosClientes(ventana, dm);
    registraUtilerias(ventana, dm);
    registraInfoDia(ventana, dm);
    registraRespaldos(ventana, dm);
    registraCatalogosOficiales(ventana, dm);
    registraCumplimiento(ventana, dm);
    registraCierre(ventana, dm);
    registraEfectivo(ventana, dm);
    registraOrdenes(ventana, dm);
    registraReportesCaja(ventana, dm);
    registraReportesDia(ventana, dm);
    registraReportesPeriodo(ventana, dm);
    registraVersiones(ventana, dm);
    registraCompras(ventana, dm);
    registraFacturacion(ventana, dm);
    registraEmpenos(ventana, dm);
    registraNegociaciones(ventana, dm);
    registraArchivosClientes(ventana, dm);
    registraPolizas(ventana, dm);
    registraExportacionOperaciones(ventana, dm);
}

QTranslator *CargaTraduccionesQt()
{
    auto *traductor = new QTranslator(QCoreApplication::instance());
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!traductor->load(QLocale(QLocale::Spanish, QLocale::Mexico), QStringLiteral("qtbase"), QStringLiteral("_"),
                         carpeta)) {
        qWarning().noquote() << "No se encontraron las traducciones de Qt al español en" << carpeta;
        delete traductor;
        return nullptr;
    }
    QCoreApplication::installTranslator(traductor);
    return traductor;
}

void EnlazaVentana(TfrmMain &ventana, TdmMain &dm)
{
    EnlazaPresentacion(ventana, dm);
    RegistraVentanas(ventana, dm);
}

} // namespace enlacesapp
