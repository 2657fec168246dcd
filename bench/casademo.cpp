// casademo <carpeta>: prepares a demonstration house in a data folder that has none, so the
// program started on it with --datos reaches a purchase at once. Everything goes through the
// system's own routines and windows (headless), as a person at the keyboard would do it: the
// administrator's password, a city, the company, a cashier and a compliance officer, the US
// dollar, the euro and a dollar cheque with the rates of the day and an opening stock, the
// compliance limits, a postal-code sample in the postal service's format, the regulator's
// localities, small lists of invented names through the list update's file path, two
// customers, and what the modules the demonstration shows need: the pawn shop's catalogues and
// parameters, banks, service companies, a transfer company with orders to pay and the cheque
// exchange's defaults.
//
// The passwords are the demonstration's only: ADMIN "DEMO2026", cashier CAJERO "CAJA2026",
// compliance officer OFICIAL "OFICIAL26".

#include "casademo.h"
#include "app/enlacesapp.h"
#include "common/codec1252.h"
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "compliance/lists/importalistas.h"
#include "compliance/lists/importapeps.h"
#include "compliance/screening/cribado.h"
#include "compliance/servicioscumplimiento.h"
#include "core/consultaemp.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "customers/geografia.h"
#include "customers/grabacliente.h"
#include "customers/perfilinicial.h"
#include "interchange/catalogosarchivo.h"
#include "shell/acceso.h"
#include "shell/empresa.h"
#include "shell/personal.h"
#include "till/setcotiz.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <cstdio>
#include <deque>

namespace {

// Answers what the windows ask: the texts given in order, yes to every question; each
// message is printed so a failed step says why.
class DialogosDemo : public DialogService
{
public:
    std::deque<QString> textos;
    void mensaje(const QString &texto, TipoMensaje) override { imprime(texto); }
    bool confirma(const QString &) override { return true; }
    int pregunta(const QString &, const QStringList &) override { return 0; }
    std::optional<QString> pideTexto(const QString &, const QString &, const QString &, bool) override
    {
        if (textos.empty())
            return std::nullopt;
        QString t = textos.front();
        textos.pop_front();
        return t;
    }
    QString eligeArchivo(const QString &, const QString &, const QString &) override { return {}; }
    static void imprime(const QString &texto)
    {
        QString t = texto;
        t.replace(u'\r', u' ');
        std::printf("  aviso: %s\n", qPrintable(t));
    }
};

void escribe(const QString &ruta, const QString &texto)
{
    codec1252::escribeArchivoTexto(ruta, texto);
}

bool paso(const char *que, bool hecho)
{
    std::printf("%s %s\n", hecho ? "[ok]   " : "[FALLA]", que);
    return hecho;
}

// The demonstration shows every part of the program a house may switch on; a key already in
// the file (set by hand to try the default) is left as it is.
bool muestraModulos(const QString &carpeta)
{
    try {
        TIniFile ini(carpeta + QStringLiteral("/Tavrin.INI"));
        for (const char *modulo : {"Ordenes", "Servicios", "Empenos", "Cheques", "FacturaOps", "CierreClientes"})
            if (!ini.ValueExists(QStringLiteral("Modulos"), QLatin1String(modulo)))
                ini.WriteInteger(QStringLiteral("Modulos"), QLatin1String(modulo), 1);
        return true;
    } catch (const IniFileError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return false;
    }
}

// The demonstration runs where there may be no printer: every receipt and report sent to print
// becomes a PDF of the folder "Impresiones", where the cashier can open it.
bool imprimeEnCarpeta(const QString &carpeta)
{
    try {
        TIniFile ini(carpeta + QStringLiteral("/Tavrin.INI"));
        if (!ini.ValueExists(QStringLiteral("Impresion"), QStringLiteral("CarpetaPDF")))
            ini.WriteString(QStringLiteral("Impresion"), QStringLiteral("CarpetaPDF"), QStringLiteral("Impresiones"));
        return true;
    } catch (const IniFileError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return false;
    }
}

void archivosDeMuestra(const QString &carpeta)
{
    // The regulator's localities of the demonstration's two cities.
    escribe(carpeta + QStringLiteral("/Localidades.csv"),
            QStringLiteral("\"Clave\",\"Localidad\",\"Estado\"\r\n"
                           "\"14039001\",\"GUADALAJARA\",\"JALISCO\"\r\n"
                           "\"14120001\",\"ZAPOPAN\",\"JALISCO\"\r\n"
                           "\"09015001\",\"CUAUHTEMOC\",\"CIUDAD DE MEXICO\"\r\n"));
    // A few settlements in the postal service's own format.
    escribe(carpeta + QStringLiteral("/CPdemo.txt"),
            QStringLiteral(
                "El Catálogo Nacional de Códigos Postales, es elaborado por Correos de México (muestra)\r\n"
                "d_codigo|d_asenta|d_tipo_asenta|D_mnpio|d_estado|d_ciudad|d_CP|c_estado|c_oficina|c_CP|"
                "c_tipo_asenta|c_mnpio|id_asenta_cpcons|d_zona|c_cve_ciudad\r\n"
                "44100|Guadalajara Centro|Colonia|Guadalajara|Jalisco|Guadalajara|44101|14|44101||09|039|0001|"
                "Urbano|02\r\n"
                "44160|Americana|Colonia|Guadalajara|Jalisco|Guadalajara|44101|14|44101||09|039|0002|Urbano|02\r\n"
                "45010|Jardines Vallarta|Fraccionamiento|Zapopan|Jalisco|Zapopan|45011|14|45011||21|120|0003|"
                "Urbano|03\r\n"
                "06700|Roma Norte|Colonia|Cuauhtémoc|Ciudad de México|Ciudad de México|06701|09|06701||09|015|"
                "0004|Urbano|01\r\n"));
    // Invented names in the publishers' formats.
    escribe(carpeta + QStringLiteral("/sdn.csv"),
            QStringLiteral("90001,\"QUIMERA PALACIOS, Teodoro\",\"individual\",\"SDNTK\",-0- ,-0- ,-0- ,-0- ,-0- ,-0- "
                           ",-0- ,\"DOB 01 Jan 1960; nombre inventado para la demostracion.\"\r\n"
                           "90002,\"COMERCIAL NEBLINA DEL NORTE\",-0- ,\"SDNTK\",-0- ,-0- ,-0- ,-0- ,-0- ,-0- ,-0- "
                           ",\"Empresa inventada para la demostracion.\"\r\n"));
    escribe(carpeta + QStringLiteral("/add.csv"), QStringLiteral("90001,1,-0- ,\"Guadalajara\",\"Mexico\",-0- \r\n"));
    escribe(carpeta + QStringLiteral("/alt.csv"), QStringLiteral("90001,1,\"aka\",\"TEO QUIMERA\",-0- \r\n"));
    escribe(carpeta + QStringLiteral("/peps.csv"),
            QStringLiteral("ACCION,NOMBRE,PATERNO,MATERNO,CARGO,CIUDAD,PAIS,FECNAC,RFC\r\n"
                           "ALTA,AURELIO,VENTISCA,ROBLEDO,DIPUTADO LOCAL (DEMOSTRACION),GUADALAJARA,MEXICO,"
                           "01/01/1970,\r\n"));
}

bool ciudades()
{
    bool hecho = true;
    // Each with the regulator's key of its locality, which a customer's file needs.
    for (const auto &[ciudad, localidad] : {std::pair{"GUADALAJARA", "14039001"}, std::pair{"ZAPOPAN", "14120001"}}) {
        TfrmCiudades w;
        w.show();
        w.Nuevo();
        w.edCiudad->setText(QString::fromLatin1(ciudad));
        w.edClaveLocalidad->setText(QString::fromLatin1(localidad));
        for (int i = 0; i < w.cbEstado->count(); ++i)
            if (w.cbEstado->itemText(i).toUpper().contains(QStringLiteral("JALISCO")))
                w.cbEstado->setCurrentIndex(i);
        hecho = w.Graba(false) && hecho;
        w.close();
    }
    return hecho;
}

bool empresa()
{
    TfrmEmpresa w;
    w.show();
    w.btNuevaClick();
    w.edNumEmp->setText(QStringLiteral("1"));
    w.edEmpresa->setText(QStringLiteral("Casa de Cambio Demostración SA de CV"));
    w.edRFC->setText(QStringLiteral("CCD010101AB1"));
    w.edDireccion1->setText(QStringLiteral("AV. JUAREZ"));
    w.edNumExt->setText(QStringLiteral("100"));
    w.edDireccion2->setText(QStringLiteral("GUADALAJARA CENTRO"));
    w.edCodigoPostal->setText(QStringLiteral("44100"));
    for (int i = 0; i < w.cbCiudad->count(); ++i)
        if (w.cbCiudad->itemText(i).toUpper().contains(QStringLiteral("GUADALAJARA")))
            w.cbCiudad->setCurrentIndex(i);
    w.edFecIniOps->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    for (int i = 0; i < 7; ++i)
        w.chDia[i]->setChecked(false);
    const bool hecho = w.Graba(false);
    w.close();
    return hecho;
}

bool persona(const QString &clave, const QString &nombre, const QString &puesto, const char *nivel,
             const QString &password)
{
    TfrmPersonal w;
    w.show();
    w.Nuevo();
    w.edClaveEmp->setText(clave);
    w.edNombre->setText(nombre);
    w.edApellidoPaterno->setText(QStringLiteral("DEMO"));
    w.edApellidoMaterno->setText(QStringLiteral("CASA"));
    w.edPuesto->setText(puesto);
    w.cbNivel->setCurrentIndex(w.cbNivel->findText(QString::fromLatin1(nivel), Qt::MatchStartsWith));
    w.edDomicilio->setText(QStringLiteral("AV. JUAREZ 100"));
    w.edColonia->setText(QStringLiteral("CENTRO"));
    w.edCP->setText(QStringLiteral("44100"));
    w.cbCiudad->setCurrentIndex(0);
    w.edTel->setText(QStringLiteral("3312345678"));
    w.edFecNac->setText(QStringLiteral("01/02/1990"));
    w.edPassword->setText(password);
    w.edConfirmacion->setText(password);
    w.btGrabarClick();
    w.close();
    return dmMain()->dbMain().scalar(QStringLiteral("SELECT 1 FROM tEmps WHERE ClaveEmp = ?"), {clave}).isValid();
}

bool cotizaciones()
{
    CotizacionesDia dia;
    if (!dia.abre())
        return false;
    dia.eligeDivisa(1);
    db::Dataset &d = dia.divisas();
    d.edit();
    d.setValue(QStringLiteral("CotizCompra"), 17.10);
    d.setValue(QStringLiteral("CotizVenta"), 17.90);
    dia.posteaDivisas();
    const bool hecho = dia.graba(QStringLiteral("17.45"));
    dia.cierra();
    if (!hecho)
        return false;
    // As the main window does once the day's rates are set: the administrator's first login is
    // not asked for them again.
    dmMain()->Pref.FecUltCotiza = QDate::currentDate();
    dmMain()->GrabaFecUltCotiza();
    return true;
}

bool cliente(const QString &nombre, const QString &paterno, const QString &materno, const QString &cp,
             const QString &colonia)
{
    GrabaCliente::Registro r{{"Nombre", nombre},
                             {"ApellidoPaterno", paterno},
                             {"ApellidoMaterno", materno},
                             {"PersonaMoral", false},
                             {"Fideicomiso", false},
                             {"Genero", 1},
                             {"Domicilio", QStringLiteral("AV. VALLARTA")},
                             {"NumExt", QStringLiteral("1200")},
                             {"Colonia", colonia},
                             {"CP", cp},
                             {"FecNac", QDate(1985, 3, 14)},
                             {"CveEdoNac", QStringLiteral("114")},
                             {"Ident", QStringLiteral("IDME") + cp},
                             {"ClaveId", QStringLiteral("101")},
                             {"Tel", QStringLiteral("3398765432")},
                             {"ClaveRiesgo", QStringLiteral("100")},
                             {"ClaveSector", QStringLiteral("1000")},
                             {"TipoCliente", 0},
                             {"ClavePais", QStringLiteral("100")},
                             {"ClaveNacion", QStringLiteral("100")},
                             {"ClavePaisDomic", QStringLiteral("100")},
                             {"FechaAlta", QDate::currentDate()}};
    const QVariant ciudad = dmMain()->dbMain().scalar(QStringLiteral("SELECT ClaveCiudad FROM tCiudad ORDER BY "
                                                                     "ClaveCiudad"));
    r[QStringLiteral("ClaveCiudad")] = ciudad;
    GrabaCliente::EstadoFicha e;
    e.modoNuevo = true;
    e.altaPendiente = true;
    GrabaCliente::Grabacion g;
    const GrabaCliente::Resultado res = g.Graba(r, e);
    if (res.final != GrabaCliente::Final::Grabado)
        return false;
    // The initial profile the customer declared: a few operations a month of both kinds in
    // cash, so an operation that alerts finds the file the compliance officer needs.
    TdmMain &dm = *dmMain();
    const QString clave =
        dm.dbMain()
            .scalar(QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE NumEmp = ? AND Nombre = ? AND "
                                   "ApellidoPaterno = ?"),
                    {dm.EmpresaActiva, nombre, paterno})
            .toString();
    PerfilInicial::Datos d;
    d.TipoMComun = u'B';
    d.NumOps = 2;
    d.PromedioDlls = 4000;
    d.MontoAcEqDll = 8000;
    d.Instrumento = 1;
    d.OrigenElegido = true;
    d.OrigenRecs = QStringLiteral("SUELDO Y AHORROS");
    d.DestinoElegido = true;
    d.DestinoRecs = QStringLiteral("VIAJES Y GASTOS FAMILIARES");
    try {
        const short nivel = PerfilInicial::NivelTransaccional(dm, d.NumOps, d.MontoAcEqDll,
                                                              PerfilInicial::ClaveActividad(dm.EmpresaActiva, clave));
        PerfilInicial::Graba(dm.dbMain(), dm.EmpresaActiva, clave, d, nivel,
                             PerfilInicial::Lee(dm.EmpresaActiva, clave), false,
                             PerfilInicial::FechaInicial(dm.FechaIniOps), QDate::currentDate());
    } catch (const db::DbError &e) {
        std::printf("  aviso: %s\n", qPrintable(e.message()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: casademo <carpeta>\n");
        return 2;
    }
    const QString carpeta = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(carpeta);
    // Before the house's data: a demo folder made earlier gets them too.
    const bool modulos =
        paso("módulos a la vista", muestraModulos(carpeta)) & paso("impresiones en PDF", imprimeEnCarpeta(carpeta));
    if (QFileInfo::exists(carpeta + QStringLiteral("/DataBase/Tavrin.db"))) {
        std::printf("%s ya tiene su casa de demostración.\n", qPrintable(carpeta));
        return modulos ? 0 : 1;
    }
    archivosDeMuestra(carpeta);

    DialogosDemo dialogos;
    DialogService::instala(&dialogos);
    TdmMain dm;
    setDmMain(&dm);
    // The screening and the compliance routines, as the program installs them.
    CribadoListas cribado;
    dm.PonServicioListas(&cribado);
    ServiciosCumplimiento cumplimiento;
    ServiciosPLD::instala(&cumplimiento);
    dm.EnlazaComputadorasYAvisos();
    dm.dmMainCreate(carpeta + QStringLiteral("/Tavrin"));
    bool bien = paso("base de datos nueva", !dm.InicioFallido);
    dm.AbreTablasIniciales();
    dialogos.textos = {QStringLiteral("DEMO2026"), QStringLiteral("DEMO2026")};
    bien = paso("password de ADMIN", TfrmAcceso::PidePasswordInicial()) && bien;
    dm.ClaveEmpActual = QStringLiteral("ADMIN");
    dm.NivelEmpActual = 0;
    dm.NombreComputadora = dm.LeeNombreComputadora();
    bien = paso("ciudades", ciudades()) && bien;
    bien = paso("empresa", empresa()) && bien;
    dm.EmpresaActiva = 1;
    bien = paso("empresa activa", dm.ActivaEmpresa(false)) && bien;
    bien = paso("cajero CAJERO", persona(QStringLiteral("CAJERO"), QStringLiteral("CARLOS"), QStringLiteral("CAJERO"),
                                         "(2)", QStringLiteral("CAJA2026"))) &&
           bien;
    bien = paso("oficial de cumplimiento OFICIAL",
                persona(QStringLiteral("OFICIAL"), QStringLiteral("OLGA"), QStringLiteral("OFICIAL DE CUMPLIMIENTO"),
                        "(0)", QStringLiteral("OFICIAL26"))) &&
           bien;
    bien = paso("euro y cheques en dólares", casademo::divisas()) && bien;
    bien = paso("cotizaciones del día", cotizaciones() && casademo::cotizacionesDivisas()) && bien;
    bien = paso("fondo inicial de pesos, dólares y euros", casademo::existencias()) && bien;
    bien = paso("límites de prevención de lavado de dinero", casademo::limitesPLD()) && bien;
    bien = paso("parámetros de empeños", casademo::parametrosEmpenos()) && bien;
    bien = paso("unidades, grupos y artículos de empeño", casademo::catalogosEmpenos()) && bien;
    bien = paso("bancos", casademo::bancos()) && bien;
    bien = paso("compañías de servicios", casademo::companiasServicios()) && bien;
    bien = paso("preferencias de la caja y del cambio de cheques", casademo::preferencias()) && bien;
    try {
        const auto cps = CatalogosArchivo::ImportaCodigosPostales(dm, carpeta + QStringLiteral("/CPdemo.txt"));
        bien = paso("códigos postales", cps.agregados > 0) && bien;
        const auto ofac = ImportaListas::ActualizaOFAC(dm, {carpeta + QStringLiteral("/sdn.csv"),
                                                            carpeta + QStringLiteral("/add.csv"),
                                                            carpeta + QStringLiteral("/alt.csv")});
        bien = paso("lista SDN/OFAC", ofac.correcto) && bien;
        // As the list update window records a good update: the first day close does not find
        // the lists a week old.
        if (ofac.correcto)
            dm.GrabaPreferencia(QStringLiteral("FecActLstBloq"), false,
                                QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), 0);
        bien =
            paso("lista PEPs", ImportaPEPs::LeeArchivo(dm, carpeta + QStringLiteral("/peps.csv")).has_value()) && bien;
    } catch (const std::exception &e) {
        bien = paso(e.what(), false);
    }
    bien =
        paso("cliente ROSA DIAZ MORA", cliente(QStringLiteral("ROSA"), QStringLiteral("DIAZ"), QStringLiteral("MORA"),
                                               QStringLiteral("44100"), QStringLiteral("GUADALAJARA CENTRO"))) &&
        bien;
    bien =
        paso("cliente LUIS PEREZ SOTO", cliente(QStringLiteral("LUIS"), QStringLiteral("PEREZ"), QStringLiteral("SOTO"),
                                                QStringLiteral("45010"), QStringLiteral("JARDINES VALLARTA"))) &&
        bien;
    bien = paso("órdenes de pago de ENVIOS DEL NORTE", casademo::ordenes(carpeta)) && bien;
    for (const char *archivo : {"CPdemo.txt", "sdn.csv", "add.csv", "alt.csv", "peps.csv"})
        QFile::remove(carpeta + u'/' + QString::fromLatin1(archivo));
    dm.PonServicioListas(nullptr);
    ServiciosPLD::instala(nullptr);
    dm.dmMainDestroy();
    setDmMain(nullptr);
    DialogService::instala(nullptr);
    return bien && modulos ? 0 : 1;
}
