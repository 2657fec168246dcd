#pragma once
// The generator's only window: shows the company it works for and the status line while
// it turns the invoice of the hand-over tables into a CFDI, then closes by itself.

#include "cfdigen/datoscfdi.h"
#include "cfdigen/mensajero.h"
#include "cfdigen/padre.h"
#include "cfdigen/tavrinbd.h"
#include "cfdigen/tavrinit.h"
#include "common/colectorconxs.h"

#include <QLabel>

// The pauses of a run, in milliseconds: settings of section `Pausas` of the generator's
// own INI file, so an installation (or a test) may shorten them.
struct TPausasCFDI
{
    unsigned int nInicio = 5000; // before the generation starts
    unsigned int nCierre = 5000; // after "La ventana se cerrará."
    unsigned int nPasos = 500;   // after the reads, before the write-back and after each library step

    static TPausasCFDI Lee(const QString &sRutaIni);
};

class TfrmPrincipal : public TfrmPrincBase
{
    Q_OBJECT
public:
    // `sCarpetaTrabajo`: the main program's folder (Tavrin.INI lies there).
    TfrmPrincipal(TColectorConxs &Colector, const QString &sCarpetaTrabajo, QWidget *parent = nullptr);

    // The pauses are read from the program's INI file when the window is made.
    void setPausas(const TPausasCFDI &Pausas) { F_Pausas = Pausas; }

    bool GeneraCFDIListo() const { return _bGeneraCFDI; }
    const TEmpresa &DatosBD() const { return _DatosBD; }
    QString Mensaje() const { return txMensajes->text(); }

signals:
    // The run has ended: the program ends with it.
    void Terminado();

protected:
    void PreparaForma() override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormShow();
    void FormActivate();
    void IniciaCorrida();
    bool ValidaArchivos();
    void ConectaBDPrincipal();
    void GeneraFactura();
    bool CargaDatosCFDI(RCR_DatosCFDI &Datos, ARRY_Conceptos &Conceptos);
    // `sArchivo`: the voucher's files without extension, named when the result cannot be recorded.
    void GrabaResultadoCFDI(const RCR_Retorno &Resultado, const QString &sArchivo);
    bool DameConexion(QSqlDatabase &Conexion);
    bool PonSecretos(RCR_DatosCFDI &Datos);

    TColectorConxs &F_Colector;
    TRutasTavrin F_Rutas;
    QString F_sCarpetaTrabajo;
    TPausasCFDI F_Pausas;
    IUtileriasPtr F_UtileriasForm;
    IMensajeroPtr _MensajeroForm;
    TDEnlace _DatosSist;
    TEmpresa _DatosBD;
    bool _bGeneraCFDI = false;
    bool F_bMostrada = false;
    bool F_bActivada = false;

    QLabel *txEmpresa;
    QLabel *txSuc;
    QLabel *txMensajes;
};
