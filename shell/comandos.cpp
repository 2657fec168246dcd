/*
 * Describes the shell's commands as data: one table holds menus, items, separators and handlers
 * outside the menus, in the order they show, with the right, guards and window behaviour of each.
 * The table is built once, on first use, by construye through the small builder class, and does
 * not change afterwards. The other lookups rest on that: busca keeps pointers into it,
 * comandoDeCodigo searches it by number, and the tool buttons refer to its rows by name.
 * rechazoDerecho is separate from the table and turns a right, an access level and the preferences
 * into a refusal text or nothing.
 */
#include "shell/comandos.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "shell/main.h"

#include <QApplication>
#include <QHash>

namespace comandos {

namespace {

// The \r in these texts marks a line break in the message. The first two are refusals of the same
// test, rights T and T2, and differ only in wording.
const QString kNivelTotal = QStringLiteral("Esta opción solo está disponible\rpara Personas con Nivel Acceso Total.");
const QString kAccesoTotal = QStringLiteral("Esta opción solo está disponible\rpara Personas con Acceso Total.");
const QString kResponsable =
    QStringLiteral("Esta opción solo está disponible\rpara Personas con Nivel Responsable o Acceso Total.");
const QString kCajero = QStringLiteral("Esta opción no está disponible\rpara Personas con Nivel Cajero.");
const QString kConsulta = QStringLiteral("Esta opción no está disponible\rpara Personas con Nivel Solo Consulta.");
const QString kActualizacion =
    QStringLiteral("La opción de Actualización por menú no está disponible\rpara Personas con Nivel Solo Consulta.");

// Builds the table row by row: a menu, then its items in the order they show.
class Constructor
{
public:
    // Handle to the row just added, whose setters return the handle so they can be chained. It
    // holds a reference into the vector filas, which the next push_back may move, so it must be
    // used up within the statement that made it and never kept.
    class Fila
    {
    public:
        explicit Fila(Comando &c) : m_c(c) {}
        Fila &espera(const char *texto) { return pon(&Comando::espera, QString::fromUtf8(texto)); }
        // conserva and restaura write the same field, vida, so on one row the later call wins.
        Fila &conserva(Vida vida = Vida::Conservada) { return pon(&Comando::vida, vida); }
        Fila &restaura() { return conserva(Vida::ConservadaRestaurada); }
        Fila &noModal() { return pon(&Comando::noModal, true); }
        Fila &delPrograma() { return pon(&Comando::delPrograma, true); }
        // Keeps which flag to look at, not its value. The table is built once, so a flag copied
        // here would miss a later change; whoever reads the row applies the pointer to the current
        // Modulos.
        Fila &oculto(bool Modulos::*modulo) { return pon(&Comando::modulo, modulo); }
        Fila &invisible() { return pon(&Comando::invisible, true); }
        Fila &ventana(const char *nombre) { return pon(&Comando::ventana, QString::fromLatin1(nombre)); }
        Fila &rechazo(const QString &texto) { return pon(&Comando::rechazo, texto); }
        // Works as oculto does, with a pointer to an int setting of Preferencias, to be read when
        // the row is used.
        Fila &usa(int Preferencias::*ajuste) { return pon(&Comando::usa, ajuste); }
        // The number by which comandoDeCodigo finds the row. It must differ from 0, which that
        // function takes as no code, and be given to one row only, since the first match is
        // returned.
        Fila &codigo(int n) { return pon(&Comando::codigo, n); }
        Fila &antes(bool (*paso)(TfrmMain &)) { return pon(&Comando::antes, paso); }
        Fila &despues(void (*paso)(TfrmMain &)) { return pon(&Comando::despues, paso); }

    private:
        // Field and value have separate template types, so a value may be converted to the field's
        // type when it is assigned. The pointer to member lets one function serve all the setters.
        template <class Campo, class Valor> Fila &pon(Campo Comando::*campo, Valor valor)
        {
            m_c.*campo = std::move(valor);
            return *this;
        }
        Comando &m_c;
    };

    // A top menu (no parent) or a sub-menu of the current menu; its items follow.
    Fila menu(const char *nombre, const char *titulo, bool submenu = false)
    {
        Comando c;
        c.nombre = QString::fromLatin1(nombre);
        // A sub-menu takes its parent from m_actual, so this must come before m_actual is changed
        // below. With "mnuPrestamos" current, "mnuConsEmpenos" gets it as parent, and the items
        // after it get "mnuConsEmpenos". A top menu has an empty parent.
        c.menu = submenu ? m_actual : QString();
        c.titulo = QString::fromUtf8(titulo);
        c.clase = Clase::Menu;
        filas.push_back(c);
        // The new menu stays current until the next call of menu, en or sinMenu; the end of a
        // sub-menu is not noticed by itself.
        m_actual = c.nombre;
        return Fila(filas.back());
    }
    // Back to a menu opened before.
    void en(const char *nombre) { m_actual = QString::fromLatin1(nombre); }
    // Handlers bound to no menu item follow.
    void sinMenu() { m_actual.clear(); }

    Fila item(const char *nombre, const char *titulo, Derecho derecho = Derecho::Todos, unsigned guardas = 0)
    {
        Comando c;
        // Names are plain ASCII and go through fromLatin1; captions hold accents and need
        // fromUtf8, or a text such as "Países" would come out garbled.
        c.nombre = QString::fromLatin1(nombre);
        c.menu = m_actual;
        c.titulo = QString::fromUtf8(titulo);
        c.derecho = derecho;
        // A set of bits: rows join several guards with |, and 0 means none.
        c.guardas = guardas;
        filas.push_back(c);
        return Fila(filas.back());
    }
    // Separators have names and sit in the table like items, so oculto works on them, and busca
    // finds them too; a caller tells them apart by clase.
    Fila separador(const char *nombre)
    {
        Comando c;
        c.nombre = QString::fromLatin1(nombre);
        c.menu = m_actual;
        c.clase = Clase::Separador;
        filas.push_back(c);
        return Fila(filas.back());
    }

    // Rows in the order they show. The Fila handles refer into this vector, and construye moves it
    // out once the table is complete.
    std::vector<Comando> filas;

private:
    QString m_actual;
};

// ---- steps of their own of some commands ----

bool rechazaAdmin(TfrmMain &)
{
    // Returns true when the step raises no objection and false, after the warning, when the active
    // key is ADMIN. Letter case is ignored, so "admin" is stopped as well.
    if (dmMain()->ClaveEmpActual.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) != 0)
        return true;
    DialogService::actual().mensaje(QStringLiteral("No es posible cambiar el Password\rdel Administrador del Sistema."),
                                    TipoMensaje::Advertencia);
    return false;
}

// The database folder may have changed: the ticker reads the currencies again.
void rehaceBarra(TfrmMain &ventana)
{
    // The text starts as the one shown now and is handed to the call, and whatever the call leaves
    // in it goes back to the ticker. The hook in enlaces, when set, takes the place of the data
    // module.
    QString texto = ventana.TextoBarra();
    if (ventana.enlaces.textoCotizaciones)
        ventana.enlaces.textoCotizaciones(true, texto);
    else
        dmMain()->ArmaTextoCotizaciones(true, texto);
    ventana.PonTextoCotizaciones(texto);
}

// The receipts' settings may have changed: the data module reads them again.
void reabreRecibos(TfrmMain &)
{
    TdmMain *dm = dmMain();
    if (!dm->tRecibos)
        return;
    // An open dataset is closed first so that opening it reads the table anew. One that was closed
    // is opened all the same, so after this step tRecibos is meant to be open in either case.
    if (dm->tRecibos->isOpen())
        dm->tRecibos->close();
    // Lets events already waiting be handled while the dataset is closed, before it opens again.
    // Handlers run here must not count on tRecibos being open.
    QApplication::processEvents();
    dm->tRecibos->open();
}

// Writes the whole table down, one statement a row. The order of the statements is the order in
// the menus, and the number or letter after & is part of the caption, so inserting an item means
// renumbering those after it by hand. A row without a right is open to everyone, and one without
// guards has none.
std::vector<Comando> construye()
{
    using D = Derecho;
    Constructor t;

    t.menu("mnuArchivo", "&Archivo");
    t.item("mnuEmpresas", "&1. Empresa...", D::T, W).delPrograma();
    t.item("mnuUsuarios", "&2. Personal y Claves de Acceso al Sistema...", D::Todos, W);
    t.item("mnuGrupos", "&3. Grupos de Divisas para Compra/Venta...", D::Todos, B).noModal();
    t.item("mnuDivisas", "&4. Divisas para Compra/Venta...", D::Todos, B);
    // Right S lets levels 0 and 1 in without looking at the preferences.
    t.item("mnuSetCotiz", "&5. (Shift-F4) Establecer Cotizaciones de Compra / Venta de Divisas...", D::S);
    t.item("mnuDenomin", "&6. Denominaciones y Paquetes de Divisas...").restaura().noModal();
    t.item("mnuConceptos", "&7. Conceptos...", D::Todos, B);
    t.item("mnuBancos", "&8. Bancos, Instituciones y Compañías de Envío...");
    t.item("mnuDiasNo", "&9. Días no Laborables...", D::Todos, B);
    t.item("mnuPaises", "&A. Países...");
    t.item("mnuEstados", "&B. Estados/Provincias...");
    t.item("mnuCiudades", "&C. Ciudades...");
    t.item("mnuBuscCPs", "&D. Consulta y Búsqueda de Códigos Postales (México)...");
    t.item("mnuActCiudsYCp", "&E. Actualizar Códigos Postales desde el Catálogo SEPOMEX...");
    t.item("mnuSalir", "&F. Salir");
    // Marked invisible but still a row of the table, so busca finds it by name.
    t.item("mnuDiasNoCNBV", "Dias No Laborables Oficiales").invisible().conserva();

    t.menu("mnuProcesos", "&Procesos");
    t.item("mnuEntSal", "&1. (F2) Entradas y Salidas Directas de Caja o Efectivo y Productos...", D::Todos, W)
        .espera("Ent/Sal...")
        .codigo(TfrmMain::vEntSal);
    t.item("mnuOpCompVent", "&2. (F3) Compra de Divisas...", D::Todos, W)
        .espera("Compras...")
        .codigo(TfrmMain::vCompra);
    t.item("mnuOpVentVent", "&3. (F4) Venta de Divisas...", D::Todos, W).espera("Ventas...").codigo(TfrmMain::vVenta);
    t.item("mnuGastos", "&4. (F5) Gastos Generales...", D::Todos, W).espera("Gastos...").codigo(TfrmMain::vGastos);
    // Right F first turns away level 3, then lets a cashier in only when CajaCFDI is set. The next
    // item has right NQ, which turns away level 3 alone.
    t.item("mnuSelOpsComprob", "&5. Generación de CFDI de Compra / Venta de Divisas...", D::F, W);
    t.item("mnuSelOpsFactura", "&6. Generación e Impresión de Facturas de Comisiones...", D::NQ, W)
        .oculto(&Modulos::FacturaOps);
    t.item("mnuCancComprob", "&7. Cancelación de CFDI...", D::F, W);
    // Closing the day and reverting a close share right K and the same guards. Someone allowed to
    // do the one can therefore do the other, cashiers with PermCajeroCierre included.
    t.item("mnuCalculo", "&8. Cierre del Día...", D::K, UMas | W);
    t.item("mnuRevertir", "&9. Revertir último Cierre...", D::K, UMas | W);
    t.item("mnuDotsRets", "&A. (Shift-F5) Traspasos o Retiros a Cajeros...", D::Todos, W)
        .espera("Traspasos o Retiros...")
        .codigo(TfrmMain::vDotsRets);
    t.item("mnuRetiroGral", "&B. Retiro General a Todos los Cajeros...", D::Todos, UMas | W).conserva();
    t.item("mnuAuxCaja", "&C. Auxiliar o Corte Físico del Cajero...", D::Todos, W).conserva();
    // The separator depends on the same module flag as the two items below it; otherwise the line
    // would be left alone at the end of the menu when the module is off.
    t.separador("mnuSepCheqCamb").oculto(&Modulos::Cheques);
    t.item("mnuCheqCamb", "&D. Cambio de Cheques con Comisión...", D::Todos, W)
        .espera("Cambios de Cheques...")
        .oculto(&Modulos::Cheques);
    t.item("mnuCobroCheq", "&E. Cobro directo de Cheques Cambiados con Comisión...", D::Todos, W)
        .oculto(&Modulos::Cheques);

    t.menu("mnuMainCltes", "Usuar&ios");
    t.item("mnuGpoCltes", "&1. Grupos de Usuarios y Proveedores...");
    t.item("mnuSector", "&2. Ocupaciones, Profesiones, Actividades o Giros del Negocio...");
    t.item("mnuTiposId", "&3. Tipos de Identificación...");
    t.item("mnuNivRiesgo", "&4. Niveles de Riesgo...", D::T);
    t.item("mnuClientes", "&5. Catálogo de Usuarios y Proveedores...").espera("Usuarios...");
    t.item("mnuImprCltes", "&6. Impresión de la Lista de Usuarios y Proveedores...");
    t.item("mnuActPerfiles", "&7. Consulta y Actualización de Perfiles Transaccionales en un Mes determinado...", D::T);
    t.item("mnuIdDesign", "&8. Diseño de Credencial...");
    t.item("mnuCyACltes", "&9. Cargos y Abonos a Usuarios y Proveedores...", D::Todos, W);
    t.item("mnuECClte", "&A. Estados de Cuenta de Usuarios y Proveedores...", D::C1);
    t.separador("mnuSepCierreCltes").oculto(&Modulos::CierreClientes);
    t.item("mnuCierrClte", "&B. Cierre Mensual de Usuarios y Proveedores...", D::R, W).oculto(&Modulos::CierreClientes);
    t.item("mnuRevCClte", "&C. Revertir último Cierre de Usuarios y Proveedores...", D::R, W)
        .oculto(&Modulos::CierreClientes);
    t.item("mnuExportCltes", "&D. Exportación de Información de Usuarios y Proveedores...", D::R, W);
    t.item("mnuImportCltes", "&E. Importación de Información de Usuarios y Proveedores...", D::R, W).invisible();
    t.item("mnuDepuraCltes",
           "&F. Depurar Usuarios y Proveedores que no tengan Historial desde el Inicio de Operaciones...", D::T, W)
        .invisible()
        .delPrograma();
    // Shares the letter F with mnuDepuraCltes above, which is marked invisible. Showing that item
    // as well would give one shortcut to two entries.
    t.item("mnuReportedeUsuariosRelacionados", "&F. Reporte de Usuarios Relacionados", D::C2)
        .conserva()
        .ventana("TfrmRptUsrRelacionados");
    t.item("mnuRptPersonasRelacionadas", "G. Reporte de Personas Relacionadas con Personas Morales", D::C2)
        .conserva()
        .ventana("TfrmRptUsrRelacionados");
    t.item("mnuVencId", "&H. Reporte de Identificaciones", D::C2).conserva();
    t.item("IReportedeExpedientes1", "&I. Reporte de Expedientes", D::C2).conserva();

    t.menu("mnuMainCuentas", "Cuen&tas");
    t.item("mnuMonedas", "&1. Monedas para Cuentas de Cheques...");
    t.item("mnuCuentas", "&2. Cuentas de Cheques...");
    t.item("mnuCyACtas", "&3. (F6) Depósitos y Retiros a Cuentas de Cheques...", D::Todos, W)
        .espera("D y R Cuentas...")
        .codigo(TfrmMain::vCyACtas);
    t.item("mnuImpEdoCta", "&4. Estados de Cuenta en Chequeras...", D::C2).restaura();

    // The module flag stands on the menu, and its items carry none of their own: they depend on
    // their parent. The menus for services and pawns further down are built likewise.
    t.menu("mnuMainOrdenes", "&Ordenes").oculto(&Modulos::Ordenes);
    t.item("mnuOrdenes", "&1. (F7) Ordenes de Pago de Envíos...", D::Todos, W)
        .espera("Ordenes...")
        .codigo(TfrmMain::vOrdenes);
    t.item("mnuImpOrds", "&2. Importación de Ordenes...", D::Todos, W);
    t.item("mnuBonifs", "&3. Bonificaciones y Comisiones de Compañías...", D::Todos, W);
    t.item("mnuExportOrds", "&4. Exportación de Ordenes Pagadas...", D::C1);
    t.item("mnuRptOrdxComp", "&5. Relación de Ordenes Registradas por Compañía...", D::C1);
    t.item("mnuRptOrdPagadas", "&6. Relación de Ordenes Pagadas en un Día...", D::C1);
    t.item("mnuRepOrdsPend", "&7. Relación de Ordenes Pendientes hasta un Día...", D::C1);
    t.item("mnuRptOrdxClte", "&8. Relación de Ordenes por Usuario...", D::C1);
    t.item("mnuRptEdoCompOrds", "&9. Estados de Cuenta de Compañías de Envíos...", D::C1);
    t.item("mnuCierreEnOrds", "&A. Cierre Mensual de Compañías...", D::R, W);
    t.item("mnuReverEnOrds", "&B. Revertir Ultimo Cierre de Compañías...", D::R, W);

    t.menu("mnuMainServicios", "S&ervicios").oculto(&Modulos::Servicios);
    t.item("mnuRecServs", "&1. (F8) Recepción de Pago de Servicios...", D::Todos, W)
        .espera("Servicios...")
        .codigo(TfrmMain::vServicios);
    t.item("mnuServLin", "&2. Registro de Servicios Fuera de Línea (Tabular)...", D::Todos, W).espera("Servicios...");
    t.item("mnuSelServs", "&3. Selección de Servicios para Liquidación...", D::Todos, W);
    t.item("mnuCancLiqs", "&4. Cancelación de Liquidaciones de Servicios...", D::Todos, W);
    t.item("mnuRptServs", "&5. Relación de Servicios por Compañía...", D::C1);
    t.item("mnuRptPagoComp", "&6. Relación de Pagos o Liquidaciones por Compañía...", D::C1);
    t.item("mnuRptEdoCompany", "&7. Estados de Cuenta de Compañías de Servicios...", D::C1);
    t.item("mnuCierreComp", "&8. Cierre Mensual de Compañías...", D::R, W);
    t.item("mnuReverCrComp", "&9. Revertir Ultimo Cierre de Compañías...", D::R, W);

    t.menu("mnuPrestamos", "E&mpeños").oculto(&Modulos::Empenos);
    t.item("mnuParamEmpe", "&1. Parámetros Generales...");
    t.item("mnuUnidades", "&2. Unidades de Medida...");
    t.item("mnuGrpProd", "&3. Grupos de Artículos...");
    t.item("mnuProds", "&4. Artículos Genéricos...", D::Todos, W);
    t.item("mnuRecEmpenos", "&5. (F9) Recepción de Empeños...", D::Todos, W)
        .espera("Empeños...")
        .codigo(TfrmMain::vEmpenos);
    t.item("mnuPagEmp", "&6. (F11) Pago de Empeños...", D::Todos, W)
        .espera("Pago Empeños...")
        .codigo(TfrmMain::vPagEmpe);
    t.item("mnuRemate", "&7. Pase de Empeños a Remate...", D::Todos, UMas | W);
    t.item("mnuChkEmpe", "&8. Análisis General de Empeños...", D::Todos, UMas | W);
    t.item("mnuArtsRemate", "&9. Consulta y Recepción de Artículos...");
    t.item("mnuVtaArts", "&A. (F12) Remate y Remisión de Artículos...", D::Todos, W)
        .espera("Remate y Remis. Arts...")
        .codigo(TfrmMain::vVtaArts);
    t.item("mnuPagoArts", "&B. Pago de Artículos Vendidos (Recibidos)...", D::Todos, W);
    t.item("mnuDoctoNeg", "&C. Negociaciones / Prestamos sobre Documento...", D::Todos, W);
    t.item("mnuPagCheqNeg", "&D. Pago de Negociaciones...", D::Todos, W);
    // Opened while mnuPrestamos is current, so that is its parent; the eight items that follow
    // belong to it.
    t.menu("mnuConsEmpenos", "&E. Consultas de Empeños", true);
    t.item("mnuRptRelEmpenos", "&1. Relación de Empeños Recibidos...", D::C1);
    t.item("mnuRptEmpeActiv", "&2. Relación de Empeños Activos (Cartera Total)...", D::C1);
    t.item("mnuRptEmpeVenc", "&3. Relación de Empeños Vencidos...", D::C1);
    t.item("mnuRptEmpeRemat", "&4. Relación de Empeños Rematados...", D::C1);
    t.item("mnuRptEmpeClte", "&5. Relación de Empeños por Usuario...");
    t.item("mnuRptInfoEmpe", "&6. Info. General de Boletas...", D::R);
    t.item("mnuRptPagsEmpe", "&7. Relación de Pagos a Empeños...", D::C1);
    t.item("mnuRptRelInter", "&8. Relación de Intereses Generados y Cobrados...", D::C1);
    // Without this step the items from mnuRptArtsRemate on, and the next sub-menu too, would hang
    // from mnuConsEmpenos.
    t.en("mnuPrestamos");
    t.item("mnuRptArtsRemate", "&F. Existencia de Artículos...");
    t.item("mnuRptArtsEmpeActiv", "&G. Relación de Artículos Contenidos en Empeños Activos...", D::C1);
    t.item("mnuRptVtaArts", "&H. Relación de Remates y Remisiones de Artículos...");
    // No call of en is needed after this sub-menu, because the next statement opens a top menu,
    // which ignores the current one.
    t.menu("mnuConsNegociaciones", "&I. Consultas de Negociaciones", true);
    t.item("mnuRptNegRecibidas", "&1. Relación de Negociaciones Recibidas...", D::C1);
    t.item("mnuRptPagNegs", "&2. Relación de Pagos a Negociaciones...", D::C1);
    t.item("mnuRptEdoCtaNegs", "&3. Estados de Cuenta de Usuario con Negociaciones...", D::C1);

    t.menu("mnuMainCons", "&Consultas");
    // Several commands here and under mnuReps name the window TfrmImpDia, so a window's name does
    // not tell which command opened it; the command's name does.
    t.item("mnuRepOpsDia", "&1. Operaciones de Compra / Venta del Día...", D::C1).conserva().ventana("TfrmImpDia");
    t.item("mnuRepOpsClte", "&2. Operaciones de Compra / Venta por Usuario...", D::C1);
    t.item("mnuRepOpsEmp", "&3. Operaciones de Compra / Venta por Empleado...", D::C1).conserva().ventana("TfrmImpDia");
    t.item("mnuRptOpsDocto", "&4. Operaciones de Compra / Venta de Divisas Tipo Documento...", D::C1);
    // Right C3 is the widest of the three for reports: a cashier gets in with RepsVerCajero or
    // with ExisVerCajero, while C1 looks at the first alone.
    t.item("mnuRptExisten", "&5. Existencias Actuales por Divisa", D::C3).conserva().ventana("TfrmImpDia");
    t.item("mnuRptExistAll", "&6. (Shift-F3) Existencias Generales de Todas las Divisas...", D::C3);
    t.item("mnuRptConcentrado", "&7. Concentrado de Operaciones por Divisa...", D::C2);
    t.item("mnuRptResumen", "&8. Posición Actual del Día en una Fecha Determinada...", D::C2);
    t.item("mnuRptCorteGral", "&9. Detalle General de Operaciones...", D::C2);
    t.item("mnuRepEntSal", "&A. Entradas y Salidas directas, Depósitos y Retiros en un Rango de Fechas...", D::C2);
    t.item("mnuRepCajero", "&B. Reporte de Cajeros...", D::C1).restaura().ventana("TfrmRepCaja");
    t.item("mnuRepCajas", "&C. Reporte General Consolidado de Cajas...", D::C1).restaura().ventana("TfrmRepCaja");
    t.item("mnuRptOpsPeriodo", "&D. Operaciones de Compra / Venta en un Rango de Fechas...", D::C1);
    t.separador("sepOpsDesg");
    t.item("mnuRptOpsDesg", "&E. Operaciones de Venta de Documento con desglose...");
    t.separador("mnuSepRepsCheq").oculto(&Modulos::Cheques);
    t.item("mnuRptCheqCamb", "&F. Relación de Cheques Cambiados con Comisión del Día...", D::C2)
        .oculto(&Modulos::Cheques);

    t.menu("mnuReps", "&Reportes");
    t.item("mnuRepBalance", "&1. Balance del Día por Divisa...", D::C2).conserva().ventana("TfrmImpDia");
    t.item("mnuRepRelCont", "&2. Determinación de Utilidad del Día por Divisa...", D::C2)
        .conserva()
        .ventana("TfrmImpDia");
    t.item("mnuImpRelUti", "&3. Relación de Utilidades por Compra/Venta...", D::C2);
    t.item("mnuRepCxV", "&4. Procedencia de las Divisas, Comp./Entr. relacionadas con Ventas...", D::C1);
    t.item("mnuRepIngrEgr", "&5. Relación de Ingresos y Egresos...", D::C2);
    t.item("mnuRepGenUtil", "&6. Póliza de Diario...", D::C2);
    t.item("mnuRepGenCont", "&7. Póliza de Caja...", D::C2).conserva().ventana("TfrmImpDia");
    t.item("mnuRptPolGen", "&8. Póliza General...", D::C2).conserva().ventana("TfrmImpDia");
    t.item("mnuRptPolizas", "&9. Impresión de Pólizas en un Rango de Fechas...", D::C2);
    t.item("mnuExpPolizas", "&A. Exportación de Pólizas en un rango de Fechas...", D::C2);

    t.menu("mnuGraficas", "&Gráficas");
    t.item("mnuGrfHistClte", "&1. Historial de Operaciones de un Usuario determiado...", D::C1);
    t.item("mnuGrafHistTC", "&2. Historial de Tipos de Cambio de Compra...", D::C1);

    t.menu("mnuUtil", "&Utilerías");
    t.item("mnuSelDB", "&1. Selección de Base de Datos...", D::R, W).conserva().despues(rehaceBarra);
    // Both kinds of extra step occur in this menu: antes runs a check that can say no, here for
    // the administrator's password, and despues does work that follows from the command, such as
    // rebuilding the ticker after mnuSelDB.
    t.item("mnuCambPass", "&2. Cambiar Password...", D::Todos, W).restaura().antes(rechazaAdmin);
    t.item("mnuCambUs", "&3. Re-ingresar al Sistema con otra Clave de Entrada...", D::Todos, W);
    t.item("mnuPrefer", "&4. Fijar Preferencias...").conserva();
    // The receipts' window writes tRecibos through datasets of its own, so the data module's copy
    // must be read again afterwards for new printers and copies to take effect.
    t.item("mnuCfgRecibos", "&5. Configuración de Recibos e Impresoras...", D::R, W).restaura().despues(reabreRecibos);
    t.item("mnuConfEmail", "&6. Configuración de e-Mail...", D::R, W).restaura();
    t.item("mnuCopyDb", "&7. Copia de la Base de Datos para Respaldo...", D::R, U | W);
    t.item("mnuExportGen", "&8. Exportar a un Archivo los Totales de la Operación del Día...", D::C2);
    t.item("mnuExpOps", "&9. Exportación de Operaciones de Compra / Venta en un Rango de Fechas...");
    t.item("mnuImpFolios", "&A. Re-Impresión de Recibos...", D::T2);
    t.item("mnuReenvASQL", "&B. Re-enviar Información a la Base de Datos Central...").usa(&Preferencias::UseSQL);
    t.item("mnuZutEnLinea", "&C. Programa Zut en Línea para Acceso Remoto (Soporte)...");
    t.item("mnuChatLiveZilla", "&D. Chat en Linea para comunicacion directa con Soporte");

    t.menu("mnuPrevencion", "Pre&vención");
    t.item("mnuParamPLD", "&1. Parámetros y Límites para PLD y FT...", D::T).conserva();
    // Right NC turns cashiers away whatever the preferences say, unlike C1 to C3. Level 3 passes
    // it.
    t.item("mnuOpsRelev", "&2. Operaciones Relevantes (Consulta y Generación de  Reporte)...", D::NC, W);
    t.item("mnuOpsInu",
           "&3. Consulta de Operaciones que Generaron una Alerta y Selección  para Reporte de Operaciones "
           "Inusuales...",
           D::NC, W);
    t.item("mnuOpsPreoc", "&4. Registro y Reporte de Operaciones Internas Preocupantes...", D::T, W);
    t.item("mnuCompQuin", "&5. Compras en Efectivo con Dólares de USA (Generación de Reporte)...", D::T);
    t.item("mnuRptTotMon", "&6. Montos Totales del Trimestre (Generación de Reporte)...", D::T);
    t.item("mnuRptCuestCNBV", "&7. Información Estadística en un Rango de Fechas...", D::C1);
    t.item("mnuEnvMsgOficial", "&8. Grabar un Mensaje Anónimo para el Oficial de Cumplimiento...", D::NQ);
    t.item("mnuConsMsgInt", "&9. Consulta de Mensajes Anónimos Internos...", D::T);
    t.item("mnuExportMsgInt", "&A. Exportación de Mensajes Anónimos Internos...", D::T);
    t.item("mnuUsrBloqs",
           "&B. Usuarios y Proveedores que aparecen en la Lista de Personas Bloqueadas/OFAC (Detección y Selección "
           "para Reporte)...",
           D::T);
    t.item("mnuRptOpsCltesGdes", "&C. Consulta de Usuarios que hayan Acumulado $100,000.00 Dlls en un Mes...", D::T);
    t.item("mnuUsuariosRiesgo",
           "&D. Exportación de Usuarios y Proveedores que pudieran representar algún Riesgo y Políticamente "
           "Expuestos...",
           D::T);
    t.item("mnuExpAlertas",
           "&E. Exportación de Alertas de Posibles Operaciones Inusuales Generadas en una Rango de Fechas...", D::T);
    t.item("mnuSwWebGob", "&F. Transmitir Información de Reportes, Operaciones, Montos, etc. al Gobierno...", D::T);

    t.menu("mnuListas", "&Listas");
    t.item("mnuBoletin", "&1. Lista Propia de Personas y Documentos Boletinados (Lista Negra)...");
    t.item("mnuListaPSR", "&2. Lista de Personas Bloqueadas y Lista ONU (Búsqueda directa y Mantenimiento)...");
    // Right NQ2 makes the same test as NQ, level 3 being refused, but its text speaks of updating.
    // Both update commands with this right name the window TfrmImpListaSDN.
    t.item("mnuActPersBloq", "&3. Actualización de Lista de Personas Bloqueadas y Lista ONU...", D::NQ2)
        .conserva()
        .ventana("TfrmImpListaSDN");
    t.item("mnuListaOFAC", "&4. Lista SDN/OFAC (Búsqueda directa y Mantenimiento)...");
    t.item("mnuActListaSDN", "&5. Actualización de Lista SDN/OFAC...", D::NQ2).conserva().ventana("TfrmImpListaSDN");
    t.item("mnuPEPsZut",
           "&6. Lista Propia de Personas Políticamente Expuestas (PEPs), (Búsqueda directa, Actualización y "
           "Mantenimiento)...");
    t.item("mnuActKorvelDb", "&7. Actualización de Base de Datos de KorvelDb®...", D::NQ)
        .usa(&Preferencias::UseKorvelDB);
    t.item("mnuBuscKorvelDb", "&8. Búsqueda directa en Base de Datos de KorvelDb®...").usa(&Preferencias::UseKorvelDB);
    t.item("mnuBuscQeQ", "&9. Búsqueda directa en Base de Datos Quién es Quién®...").usa(&Preferencias::UseQeQDB);
    t.item("mnuSAT", "&10. Lista SAT, (Búsqueda directa, Actualización y Mantenimiento)...")
        .usa(&Preferencias::UseSATdb);

    t.menu("mnuAbout", "Acerca de...");
    t.item("mnuAcercaDe", "Acerca de...");

    // Bound to no menu item: tool buttons of their own and handlers only the program calls.
    t.sinMenu();
    // This name is used twice: as a command here and as a tool button in botones, which points
    // back to this row. Renaming it means changing both places.
    t.item("btPosicion", "Posición", D::C2);
    t.item("btFont", "Cambiar el Tipo de Letra de la Barra de Cotizaciones");
    t.item("mnuEnvioEmail", "", D::R, UMas | W);
    t.item("mnuRecMail", "", D::R, UMas | W);
    t.item("mnuGetInfoDia", "", D::R, UMas | W);
    t.item("mnuPaseHist", "", D::R, U | W);
    // Has a refusal text of its own, worded differently from kResponsable, the text rechazoDerecho
    // gives for right R.
    t.item("mnuBuscActs", "", D::R)
        .rechazo(QStringLiteral("Esta opción solo disponible para Personas\rcon Nivel Responsable o Acceso Total."));
    // filas is a member of t and not a local variable, so without std::move the return would copy
    // the whole table.
    return std::move(t.filas);
}

} // namespace

// Built on the first call and constant from then on, so references and pointers to its rows stay
// valid for the rest of the run.
const std::vector<Comando> &tabla()
{
    static const std::vector<Comando> filas = construye();
    return filas;
}

// The third text of each entry must be the name of a row in the table, and nothing here checks it;
// a misspelt one would make busca return null. The captions are short ones for the buttons,
// independent of the menu's.
const std::vector<Boton> &botones()
{
    static const std::vector<Boton> filas = [] {
        // Two small makers for the two kinds of button: b sets the side bar mark to false and
        // leaves the hint empty, lado sets it to true and takes a hint.
        const auto b = [](const char *nombre, const char *titulo, const char *comando) {
            return Boton{
                QString::fromLatin1(nombre), QString::fromUtf8(titulo), QString::fromLatin1(comando), false, {}};
        };
        // The side bar shows a symbol in place of the picture the buttons had, and no caption.
        const auto lado = [](const char *nombre, const char *simbolo, const char *comando, const char *hint) {
            return Boton{QString::fromLatin1(nombre), QString::fromUtf8(simbolo), QString::fromLatin1(comando), true,
                         QString::fromUtf8(hint)};
        };
        return std::vector<Boton>{
            b("btEmpresa", "Empresa", "mnuEmpresas"),
            b("btDivisas", "Divisas", "mnuDivisas"),
            b("btClientes", "Usuarios", "mnuClientes"),
            b("btEntSal", "Ents/Sals", "mnuEntSal"),
            b("btCompVent", "Compra", "mnuOpCompVent"),
            b("btVentVent", "Venta", "mnuOpVentVent"),
            b("btGastos", "Gastos", "mnuGastos"),
            b("btCyACtas", "Deps/Rets", "mnuCyACtas"),
            b("btPosicion", "Posición", "btPosicion"),
            b("btCalculo", "Cierre", "mnuCalculo"),
            b("btZutEnLinea", "Zut Línea", "mnuZutEnLinea"),
            b("btSalir", "Salir", "mnuSalir"),
            lado("btSetCotiz", "$", "mnuSetCotiz", "(Shift-F4) Establecer Cotización de Compra / Venta| "),
            lado("btDotsRets", "⇄", "mnuDotsRets", "(Shift-F5) Traspasos o Retiros a Cajeros| "),
            lado("btFont", "A", "btFont", "Cambiar el Tipo de Letra de la Barra de Cotizaciones| "),
        };
    }();
    return filas;
}

// The index is made once from the finished table and points into its vector, which is possible
// only because that vector never grows again. An unknown name gives null, so the result must be
// checked. Names are matched with their letter case, and if two rows had the same name the later
// one would be found.
const Comando *busca(const QString &nombre)
{
    static const QHash<QString, const Comando *> indice = [] {
        QHash<QString, const Comando *> h;
        for (const Comando &c : tabla())
            h.insert(c.nombre, &c);
        return h;
    }();
    return indice.value(nombre);
}

// Gives the name of the first row with this code, or an empty text when there is none. Code 0
// matches nothing, so rows that were given no code cannot be returned by mistake.
QString comandoDeCodigo(int codigo)
{
    for (const Comando &c : tabla())
        if (codigo != 0 && c.codigo == codigo)
            return c.nombre;
    return {};
}

// No value means the command is allowed; a text is the refusal to show. By the tests and texts
// here, level 0 is full access, 1 responsible, 2 cashier and 3 query only. Rights that name a
// group to refuse let the other levels through: C1 at level 3 passes, though it may stop level 2.
std::optional<QString> rechazoDerecho(Derecho derecho, int nivel, const Preferencias &pref)
{
    const bool cajero = nivel == 2;
    const bool consulta = nivel == 3;
    switch (derecho) {
    case Derecho::Todos:
        return std::nullopt;
    case Derecho::T:
        return nivel == 0 ? std::nullopt : std::optional(kNivelTotal);
    case Derecho::T2:
        return nivel == 0 ? std::nullopt : std::optional(kAccesoTotal);
    case Derecho::R:
        return nivel == 0 || nivel == 1 ? std::nullopt : std::optional(kResponsable);
    // C1, C2 and C3 only concern cashiers. With RepsVerCajero 1 and RepsVerCajUts 0, a cashier
    // passes C1 and C3 but not C2, which needs both. With RepsVerCajero 0 and ExisVerCajero 1,
    // only C3 passes.
    case Derecho::C1:
        return !cajero || pref.RepsVerCajero != 0 ? std::nullopt : std::optional(kCajero);
    case Derecho::C2:
        return !cajero || (pref.RepsVerCajero != 0 && pref.RepsVerCajUts != 0) ? std::nullopt : std::optional(kCajero);
    case Derecho::C3:
        return !cajero || pref.RepsVerCajero != 0 || pref.ExisVerCajero != 0 ? std::nullopt : std::optional(kCajero);
    case Derecho::NC:
        return !cajero ? std::nullopt : std::optional(kCajero);
    case Derecho::NQ:
        return !consulta ? std::nullopt : std::optional(kConsulta);
    case Derecho::NQ2:
        return !consulta ? std::nullopt : std::optional(kActualizacion);
    case Derecho::F:
        // Level 3 is settled first, because the test below looks at cashiers alone and would let
        // it through.
        if (consulta)
            return kConsulta;
        return !cajero || pref.CajaCFDI != 0 ? std::nullopt : std::optional(kCajero);
    case Derecho::K:
        // PermCajeroCierre counts for level 2 only. Level 3 is refused even when it is set, with
        // the same text as a cashier who lacks it.
        if (nivel == 0 || nivel == 1 || (cajero && pref.PermCajeroCierre != 0))
            return std::nullopt;
        return kResponsable;
    case Derecho::S:
        return nivel == 0 || nivel == 1 || pref.CajTCamb != 0 ? std::nullopt : std::optional(kResponsable);
    }
    return std::nullopt;
}

QString textoOcupada()
{
    return QStringLiteral("La Base de Datos se encuentra ocupada\rpor algún Proceso Unico,\rdeberá esperar hasta que "
                          "termine.");
}

QString textoOtroUsuario(const QString &clave)
{
    // The key is joined in with + and not through arg, so a key that contains a percent sign and a
    // digit is shown as it is. The message has four lines, the key ending the second.
    return QStringLiteral("No es posible utilizar esta opción\rmientras la Persona: ") + clave +
           QStringLiteral("\resté trabajando en otra computadora\ren la misma Empresa.");
}

} // namespace comandos
