#pragma once
// TfrmImpListaSDN: the update of the blocked-persons list database from the SDN/OFAC files
// (downloaded or chosen on disk), the UN consolidated list and the house's own file; after each
// update the customers are compared with the changed entries, the counts reported, the date of
// the last update stamped and the printed evidence offered. Mode 1: SDN/OFAC; mode 0: blocked
// persons and UN; mode -1: both downloads at once, without buttons (after a day close).
//
// The downloads, the import, the texts and the evidence live in compliance/lists/; this window
// runs their steps and shows their panels.

#include "compliance/lists/importalistas.h"
#include "compliance/lists/resumenlistas.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class TdmMain;

class TfrmImpListaSDN : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImpListaSDN(QWidget *duenio = nullptr);
    ~TfrmImpListaSDN() override;

    // Sets the mode, shows the window modally; true when customers were found while a level-0
    // user works, so that the caller opens the detection window.
    bool MuestraActualizacion(int modo);

    // What the window asks of the system around it; the program's own at creation.
    struct Enlaces
    {
        // The open-file dialog: title, filter, proposed name; the file chosen, empty when cancelled.
        std::function<QString(const QString &titulo, const QString &filtro, const QString &propuesto)> eligeArchivo;
    };
    Enlaces enlaces;

    void FormShow();
    void btSelectClick();
    void btActOfacArchClick();
    void btDescONUClick();
    void btActFormPropClick();
    void btReimprimeClick();
    void ActualizaTodo();

    int modo() const { return FModo; }
    void PonModo(int modo) { FModo = modo; }
    bool resultado() const { return FResultado; }

    QLabel *pnArchivo, *pnEstado, *pnNombre;
    QPushButton *btSelect, *btActOfacArch, *btDescONU, *btActFormProp, *btReimprime, *btCerrar;

public slots:
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Listas::Avance avancePaneles();
    Listas::Avance avanceArchivo();
    void ponArchivo(const QString &texto);
    void limpiaPaneles();
    void limpiaTablasTrabajo();
    // The OFAC files' update and, when it changed rows, the detection; `correcto` false when it
    // was not applied. A command of the officer's asks before it shrinks the list by more than
    // a fifth; the automatic update refuses that with a notice.
    ResumenListas::Conteo ActualizaOFAC(const ImportaListas::ArchivosOFAC &archivos, bool automatica, bool &correcto);
    // The UN update and its detection, likewise; `falla` tells why it was not applied.
    ResumenListas::Conteo ActualizaONU(const QString &archivo, bool limpia, bool automatica,
                                       ImportaListas::Falla &falla);
    ImportaListas::ConfirmaReduccion confirmaReduccion(const QString &lista, bool automatica);
    // The notice of a command's summary; true when the user asked for the evidence.
    bool avisa(const QString &texto, bool encontrados, bool conPregunta = true);
    void grabaFecha();
    void muestraResumen(ResumenListas::Comando comando, const ResumenListas::Conteo &c);

    TdmMain &FDm;
    int FModo = 1;
    bool FResultado = false;
    bool FPorPreparar = false;
};

namespace ImpListaSDN {
// Entry of the main menu and the day close: the update in `modo` on the one window; true when the detection window is
// to follow.
bool MuestraActualizacion(int modo, QWidget *duenio = nullptr);
} // namespace ImpListaSDN
