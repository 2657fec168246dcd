#pragma once
// ReportPreview stands in for the Crystal Reports preview window: the pages of a report with
// zoom, paging, printing (the user picks the printer for this job only) and export to PDF.

#include "platform/reportes/reportdocument.h"

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QSpinBox;

class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    // Without a parent the preview opens over the window that asked for it (the active modal
    // window, else the active one): a parentless one could open behind the main window, where
    // under a window manager the program looked frozen.
    explicit ReportPreview(const reportes::ReportDocument &doc, QWidget *padre = nullptr);
    ~ReportPreview() override;

    int paginas() const;
    // From 1.
    int paginaActual() const;
    void irAPagina(int pagina);

    // Writes the PDF; a failure shows its message and gives false.
    bool exportaPdf(const QString &ruta);
    // Asks where to write the PDF (a file dialog; tests replace it) and writes it.
    void setPideArchivo(std::function<QString()> pide) { F_PideArchivo = std::move(pide); }

public slots:
    void primera();
    void anterior();
    void siguiente();
    void ultima();
    void imprime();
    void exporta();

private:
    void actualizaPagina();

    reportes::ReportDocument F_Doc;
    QPrinter *F_Lienzo = nullptr;
    QPrintPreviewWidget *F_Vista = nullptr;
    QSpinBox *F_Pagina = nullptr;
    QLabel *F_DePaginas = nullptr;
    std::function<QString()> F_PideArchivo;
};
