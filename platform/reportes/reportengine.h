#pragma once
// ReportEngine stands in for the Crystal Reports print engine: it reads a report layout, fills
// it with the rows of a RowSource and the named values the program passes (the templates'
// formulas, typed and by name, never text pasted into a formula or a selection), and sends the
// pages to a printer chosen by name, to the preview window or to a PDF file.
//
// How a window runs a report:
//     SqlRowSource filas(db, "SELECT ... WHERE NumEmp = ? ORDER BY ClaveGrupo", {empresa});
//     ReportEngine motor;
//     if (motor.cargaFormato(carpeta + "/Divisas.Rpt")) {
//         motor.ponValor("Empresa", textoMarquesina);
//         motor.setTitulo("Catálogo de Divisas");
//         motor.muestra(filas);          // or imprime(filas, "Epson-TM"), exportaPdf(filas, ruta)
//     }
// Every failure (a missing or faulty layout, a value or field the layout needs and did not get,
// data that cannot be read, a printer that does not exist, a file that cannot be written) shows
// a Spanish message through the dialog service and gives false. The system default printer is
// never changed: a printer is chosen for each job.

#include "platform/reportes/reportdocument.h"
#include "platform/reportes/reportlayout.h"
#include "platform/reportes/rowsource.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

class ReportEngine
{
public:
    // The layout at `ruta`; a file whose name differs only in letter case is taken too. False,
    // with a message, when it is missing or not a valid layout.
    bool cargaFormato(const QString &ruta);
    // The file cargaFormato reads for `ruta`; empty when there is none.
    static QString buscaFormato(const QString &ruta);
    bool formatoCargado() const { return F_Formato.has_value(); }
    const reportes::ReportLayout &formato() const { return *F_Formato; }

    // The page's top and left margins in millimetres instead of the loaded layout's (a card
    // printed at one cell of a sheet of several).
    void ponMargenes(double superior, double izquierdo);

    // A named value of the layout (declared there with <parametro>); names ignore letter case.
    void ponValor(const QString &nombre, const QVariant &valor);
    void limpiaValores() { F_Valores.clear(); }
    // The window title and print job name; the layout's own title when empty.
    void setTitulo(const QString &titulo) { F_Titulo = titulo; }
    QString titulo() const;

    // False: failures are not shown but only kept in ultimoError() and logged, for a caller
    // that shows a message of its own.
    void setMuestraMensajes(bool muestra) { F_MuestraMensajes = muestra; }
    QString ultimoError() const { return F_UltimoError; }

    // Reads the rows and lays out the pages; nothing (and the message shown) on a failure.
    std::optional<reportes::ReportDocument> genera(RowSource &filas);

    bool exportaPdf(RowSource &filas, const QString &ruta);
    // `impresora` as the system's printer list names it; empty: the system's default printer.
    bool imprime(RowSource &filas, const QString &impresora = {}, int copias = 1);
    // The preview window, modal: zoom, page through, print, export to PDF.
    bool muestra(RowSource &filas, bool maximizada = true, QWidget *padre = nullptr);

    // The outputs of pages already laid out: an empty text on success, else the Spanish reason.
    // The PDF is written whole or not at all (a temporary file renamed at the end).
    static QString escribePdf(const reportes::ReportDocument &doc, const QString &ruta);
    static QString imprimeDocumento(const reportes::ReportDocument &doc, const QString &impresora, int copias = 1);

private:
    bool falla(const QString &mensaje);

    std::optional<reportes::ReportLayout> F_Formato;
    QHash<QString, QVariant> F_Valores; // by name in lower case
    QHash<QString, QString> F_NombresValores;
    QString F_Titulo;
    bool F_MuestraMensajes = true;
    QString F_UltimoError;
};
