#pragma once
// ComponenteReporte stands in for the data module's twelve report components (`rptMain`,
// `rptForm`, ...): each knows its output as designed (the preview window or the printer),
// the folder its templates live in and whether it waits before running. A window sets the bare
// template name, the named values and the title, and runs it with the rows to print.
//
// The old components handed the database password to the report engine; ours reads nothing
// on its own (the rows come from the program's own connections), so no password crosses here.
// Nor is there saved data to discard: every run reads its rows afresh.

#include "platform/reportes/reportengine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

// The window that tells the user a report is being prepared (TfrmMensaje in the program).
class AvisoEspera
{
public:
    virtual ~AvisoEspera() = default;
    virtual void muestra(const QString &texto) = 0;
    virtual void cierra() = 0;
};

// Where a component's templates are, as local paths; the caller reads them from the settings.
struct CarpetasReporte
{
    QString baseDatos;  // RutaBaseDatos
    QString listaPSR;   // key DataBaseListaPSR of Tavrin.INI
    QString listaSAT;   // key DataBaseListaSAT
    QString aplicacion; // the program folder
};

// Waits `segundos` of elapsed time handling events (the user may work in other windows), however
// long: nothing counts in a counter that wraps. `alContar`, when given, gets the whole seconds
// counted at the start and each time they change. `reloj`: milliseconds of a steady clock
// (tests give their own); a QElapsedTimer when empty.
void esperaSegundos(int segundos, const std::function<void(int)> &alContar = {},
                    const std::function<qint64()> &reloj = {});

class ComponenteReporte
{
public:
    enum class Salida { VistaPrevia, Impresora };
    enum class Carpeta { BaseDatos, ListaPSR, ListaSAT, Aplicacion };
    enum class Espera { Ninguna, PreparandoReporte, ConSegundos };

    struct Configuracion
    {
        QString nombre;
        Salida salida = Salida::Impresora;
        bool maximizada = false;    // preview maximized
        bool descartaDatos = false; // the old engine's saved data discarded (ours never keeps any)
        Carpeta carpeta = Carpeta::BaseDatos;
        bool pasabaClave = false; // the old engine got the database password (ours needs none)
        Espera espera = Espera::Ninguna;
    };

    // The twelve components of the data module, in its order.
    static const QList<Configuracion> &configuraciones();
    static std::optional<Configuracion> configuracion(const QString &nombre);

    explicit ComponenteReporte(const Configuracion &configuracion);
    // The component of that name; a name that is not one of the twelve is a programming error
    // (std::invalid_argument).
    explicit ComponenteReporte(const QString &nombre);

    const Configuracion &config() const { return F_Config; }

    // The bare template file name ("RECIB100.RPT"), set by the window before each run.
    void setReportName(const QString &nombre) { F_ReportName = nombre; }
    QString ReportName() const { return F_ReportName; }
    void ponValor(const QString &nombre, const QVariant &valor) { F_Valores.insert(nombre, valor); }
    void limpiaValores() { F_Valores.clear(); }
    void setTitulo(const QString &titulo) { F_Titulo = titulo; }
    // The printer of a printer component; empty: the system's default printer.
    void setImpresora(const QString &impresora) { F_Impresora = impresora; }
    void setCopias(int copias) { F_Copias = copias; }
    // Sends the pages to this PDF file instead of the component's own output (empty: back to it).
    void setArchivoPdf(const QString &ruta) { F_ArchivoPdf = ruta; }
    void setMuestraMensajes(bool muestra) { F_MuestraMensajes = muestra; }
    // The page's top and left margins in twips (1440 an inch) instead of the layout's; cleared
    // with std::nullopt.
    void setMargenesTwips(std::optional<std::pair<int, int>> superiorYLateral) { F_Margenes = superiorYLateral; }
    void setAvisoEspera(AvisoEspera *aviso) { F_Aviso = aviso; }
    // The notice of the components given none of their own (the program's progress window).
    static void setAvisoPorOmision(AvisoEspera *aviso);
    // Milliseconds of a steady clock (tests give their own).
    void setReloj(std::function<qint64()> reloj) { F_Reloj = std::move(reloj); }

    // The full path of the template: the bare name in the component's folder, where an
    // installation keeps the copies it edited; when that folder has none, the program's own
    // layout of that name (the folder "reportes" beside the program).
    QString rutaPlantilla(const CarpetasReporte &carpetas) const;
    // The folder of the program's own layouts.
    static QString carpetaFormatosPrograma();

    // Runs the report: the template from the component's folder; for the components that wait,
    // when `pausaShowRpt` (the setting PausaShowRpt, seconds) is above 0, a wait of that many
    // seconds with the progress window while events are handled; then the rows are read and the
    // pages go to the output. False when it did not print (the message has been shown, unless
    // setMuestraMensajes(false): then ultimoError()).
    bool ejecuta(RowSource &filas, const CarpetasReporte &carpetas, int pausaShowRpt);
    QString ultimoError() const { return F_UltimoError; }

private:
    Configuracion F_Config;
    QString F_ReportName;
    QHash<QString, QVariant> F_Valores;
    QString F_Titulo;
    QString F_Impresora;
    int F_Copias = 1;
    QString F_ArchivoPdf;
    bool F_MuestraMensajes = true;
    std::optional<std::pair<int, int>> F_Margenes;
    AvisoEspera *F_Aviso = nullptr;
    std::function<qint64()> F_Reloj;
    QString F_UltimoError;
};
