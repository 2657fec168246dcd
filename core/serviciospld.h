#pragma once
// The money-laundering prevention's routines that the customer windows call and that belong
// to the compliance subsystem: the risk matrix, the transactional level, the earlier alerts
// and the capture of an unusual operation. The program installs the compliance's own once it
// has them; until then, and in a test that installs nothing, the stand-in answers: the matrix
// is never high (score 0), the level is 0, the earlier alerts are read from tRelevan and
// tUsrDetecBloq, and no unusual operation is recorded (the error log names the customer).

#include <QDate>
#include <QString>

class TdmMain;

class ServiciosPLD
{
public:
    virtual ~ServiciosPLD() = default;

    // True when the customer's score exceeds PuntRsRef; `puntaje` the score, `tipoOperaciones`
    // "Compra", "Venta" or "Compra y Venta".
    virtual bool EvaluaMatrizRiesgo(TdmMain &dm, const QString &claveCliente, const QString &claveCiudad,
                                    const QString &claveEstado, const QDate &fecha, double &puntaje,
                                    QString &tipoOperaciones);
    // The transactional level of an amount in US dollars; 16 for an exchange house or money
    // transmitter.
    virtual short DameNivelTransaccional(TdmMain &dm, bool casaOTransmisor, double importeUSD);
    // 14 with the message when tRelevan has rows of the key, 15 when tUsrDetecBloq has, 0 when
    // neither, -7 when either cannot be read.
    virtual int BuscaAlertasPrevias(TdmMain &dm, const QString &claveCliente, QString &mensaje);
    // TfrmUsrInusual.AgregaUsuario: true when a tRelevan row was added.
    virtual bool AgregaUsuario(TdmMain &dm, const QString &claveCliente, bool automatico, const QString &observaciones,
                               const QString &motivo, int clase, bool relacionado);

    // The one installed (not owned; nullptr puts the stand-in back).
    static void instala(ServiciosPLD *servicios);
    static ServiciosPLD &actual();
};
