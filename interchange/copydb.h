#pragma once
// TfrmCopyDb: the backup of the main database into another folder, the program's connection
// closed meanwhile and opened again whatever the outcome. The copy is Respaldo's.

#include "core/db/database.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class TdmMain;

class TfrmCopyDb : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCopyDb(QWidget *duenio = nullptr);

    void FormShow();
    void btSelecClick();
    // "&Copiar": true when the backup was made.
    bool btCopiarClick();

    QString carpeta() const { return FCarpeta; }
    QString nombre() const { return FNombre; }

    // The documents folder that stands for the old default; the system's by default.
    QString documentos;
    // The wait before a copy, in seconds (esperaSegundos by default; tests skip it).
    std::function<void(int)> espera;

    QLabel *lbDestino;
    QPushButton *btSelec, *btCopiar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool CopiaBaseDatos(const db::ConnectionSpec &spec);
    void leeCarpeta();

    TdmMain &FDm;
    bool FMostrada = false;
    QString FCarpeta, FNombre;
};
