#pragma once
// The till's receipt printer, behind TdmMain::ImprimeRecibo and TdmMain::ImprimeReciboTexto:
// reads the operation with what its receipt shows, takes this computer's form for its kind
// (tRecibos: 1 a purchase, 2 every other type) and prints the copies, through a report
// template with the amount in words and the settings as named values, or, for the size "102",
// as text written straight to the printer port, after which a new operation opens the cash
// drawer. Pauses are measured in elapsed time, so no setting makes them endless.
//
// The program installs one at start-up with DataMain::instalaImpresionRecibos; a test gives
// it a recording template run and a clock of its own.

#include "core/recibos.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class ImpresoraRecibos : public DataMain::ImpresionRecibos
{
public:
    ImpresoraRecibos();

    // One run of a receipt template: its bare file name, the window title, the printer (empty:
    // the system's default), the named values in the order they are set, and the operation.
    struct Corrida
    {
        QString plantilla;
        QString titulo;
        QString impresora;
        QList<QPair<QString, QVariant>> valores;
        RCR_DatosMovto datos;
        // The template's row when it is not an operation of the till (then `datos` is unused).
        QVariantMap fila;
        // A template of several rows (a report on the receipt printer): these, in order.
        QList<QVariantMap> filas;
    };
    // Prints one copy; false, with the reason in `error`, when it did not. Empty: the data
    // module's receipt component "rptForm", its template from the database folder.
    std::function<bool(const Corrida &, QString &error)> ejecutaPlantilla;
    // With the component: the pages go to this PDF file instead of the printer.
    QString archivoPdf;
    // Milliseconds of a steady clock; empty: the time elapsed since this object was made.
    std::function<qint64()> reloj;
    // One step of a pause; empty: the window's events are handled for 50 ms.
    std::function<void()> alEsperar;
    // Starts the drawer program (its bare name); empty: started from the program folder, not
    // waited for.
    std::function<void(const QString &programa)> iniciaCajon;

    int ImprimeRecibo(TdmMain &dm, int folio, const QString &tipo, const QString &claveEmp, bool nuevaOperacion,
                      bool tablaActiva, bool mostrarNoEncontrado) override;
    bool ImprimeReciboTexto(TdmMain &dm, const QString &puerto, const QString &cantLetra,
                            const RCR_DatosMovto &datos) override;

    // A receipt of another kind than the till's purchases and sales (a cash entry or exit, a
    // transfer to a cashier): this computer's form `numero` of tRecibos, or `porOmision` once
    // on the job's printer; the drawer program first when `abreCajon`; with `pausaInicial` the
    // PausaShowRpt wait before the first copy (a document just saved); the copies paced by
    // PausaPrn. True when every copy printed; a failed copy shows the printing problem and ends
    // the copies.
    struct Comprobante
    {
        int numero = 0;
        QString porOmision;
        QString titulo;
        QList<QPair<QString, QVariant>> valores;
        QVariantMap fila;
        QList<QVariantMap> filas; // in place of `fila`, a template of several rows
        bool abreCajon = false;
        bool pausaInicial = false;
        // The drawer program right after the first copy instead of before the copies.
        bool cajonTrasPrimeraCopia = false;
        // Always `porOmision`, one copy, on the printer of form `numero` when it names one.
        bool plantillaFija = false;
        // The PausaPrn wait after the copy even when there is only one.
        bool pausaTrasUnaCopia = false;
    };
    bool ImprimeComprobante(TdmMain &dm, const Comprobante &comprobante);
    // The printer the program installed (DataMain::instalaImpresionRecibos), or one of its own
    // when none was.
    static ImpresoraRecibos &enUso();

    // The operation `tipo`/`folio` of company `empresa` (of cashier `claveEmp` when not empty),
    // from tMovtos or, without `tablaActiva`, tTempMovtos, with its look-ups; nothing when there
    // is none. Throws db::DbError.
    static std::optional<RCR_DatosMovto> LeeOperacion(TdmMain &dm, bool tablaActiva, int empresa, const QString &tipo,
                                                      int folio, const QString &claveEmp);
    // The record as the rows of a receipt template carry it: every field by its name.
    static QVariantMap Campos(const RCR_DatosMovto &datos);
    // The drawer or cutter program that OpenBoxPrg names ("Dravemo", "Palvera", also in the
    // stored form "Dravemo.exe"); empty for anything else, which is never started.
    static QString ProgramaCajon(const QString &openBoxPrg);

private:
    struct Formulario;
    class CursorEspera;
    int copiasTexto(TdmMain &dm, CursorEspera &cursor, const Formulario &f, const QString &puerto,
                    const QString &cantLetra, const RCR_DatosMovto &datos, bool nuevaOperacion);
    int copiasPlantilla(TdmMain &dm, CursorEspera &cursor, const Formulario &f, const QString &cantLetra,
                        const RCR_DatosMovto &datos, bool nuevaOperacion);
    // Prints the copies of `corrida`; false after the first that failed (the problem shown).
    bool copias(TdmMain &dm, CursorEspera &cursor, const Corrida &corrida, int veces, bool nuevaOperacion,
                const std::function<void()> &trasPrimera = {}, bool pausaAunConUna = false);
    // This computer's form `numero`, when tRecibos has it.
    static bool leeFormulario(TdmMain &dm, int numero, Formulario &f);
    bool ejecuta(TdmMain &dm, const Corrida &corrida, QString &error);
    void abreCajon(const QString &openBoxPrg);
    qint64 ahora() const;
    // Waits, handling events, until more than `segundos` have passed since `desde`.
    void pausa(qint64 desde, int segundos);

    QElapsedTimer m_cronometro;
};
