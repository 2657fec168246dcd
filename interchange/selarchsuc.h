#pragma once
// TfrmSelArchSuc: the program's own picker of a folder, or of a file in a folder, for the
// files that travel between branches and for key files. The quarterly reports reach it
// through SelArchSuc::Proveedor (compliance/reports/selarchsuc.h), the preferences through
// their hook.

#include "compliance/reports/selarchsuc.h"

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QTreeView;
class TdmMain;

class TfrmSelArchSuc : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelArchSuc(QWidget *duenio = nullptr);

    // Shows the window modally; `Result` the chosen path, empty when cancelled. Mode 0: a
    // folder for the file `FileName` (the folder kept in ArchSucOrigFile); 1: an existing
    // file, starting in the folder of the path `FileName`; 2: a file of the folder
    // `FileName` (empty when none is selected); any other: the folder chosen.
    void PideArchivo(const QString &FileName, int Mode, const QString &Mask, QString &Result);
    // The same without showing the window, for its handlers and tests.
    void Prepara(const QString &FileName, int Mode, const QString &Mask);
    bool btAceptarClick();
    void btSubirClick();
    void btCancelarClick();
    QString carpeta() const;
    // Selects a file of the list by name (letter case aside); false when it is not listed.
    bool SeleccionaArchivo(const QString &nombre);
    QString resultado() const { return FResultado; }

    // The picker as the quarterly reports ask for it.
    class Proveedor : public SelArchSuc::Proveedor
    {
    public:
        explicit Proveedor(QWidget *duenio = nullptr) : FDuenio(duenio) {}
        QString PideArchivo(const QString &archivo, int modo, const QString &mascara) override;

    private:
        QWidget *FDuenio;
    };

    QComboBox *cbUnidades;
    QTreeView *tvCarpetas;
    QListView *lvArchivos;
    QLabel *lbNombre;
    QPushButton *btSubir, *btAceptar, *btCancelar;

private:
    void ponCarpeta(const QString &carpeta);
    QString archivoSeleccionado() const;

    TdmMain &FDm;
    QFileSystemModel *FCarpetas, *FArchivos;
    QString FNombre;
    int FModo = 0;
    QString FResultado;
};
