/*
 * Prepares the journal policy of one closed day and either prints it or writes it to a text file.
 * The number, day and concept fields feed clave(), which together with the active company picks
 * the rows of tPolizas that are deleted, generated and shown. Both buttons read the number, pass
 * through checaDia and only then build the policy through Polizas; success ends in avanzaNumero,
 * which moves to the next number and clears its lines. The current number lives in
 * FDm.Pref.NumPoliza and is read again from the field, so the two have to be kept equal.
 */
#include "interchange/polizadia.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "customers/apoyolistados.h"
#include "dayclose/reportesdia.h"
#include "dayclose/ventanadia.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/carpetaexportacion.h"
#include "shell/mensaje.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const QString kPolizas = QStringLiteral("tPolizas");
const QString kFiltroTexto = QStringLiteral("Documentos de Texto (*txt)|*.txt|Todos los Archivos (*.*)|*.*");

// Surrounding blanks are ignored. Text that toInt cannot take whole, such as "12a", "1.5" or a
// number too large for int, falls to 1, as do 0 and negatives.
int numeroDe(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 1;
}

} // namespace

namespace PolizaDia {

bool ExportaPolizaTxt(TdmMain &dm, const Polizas::Poliza &p, const QDate &dia, int numero, const QString &concepto,
                      const QString &documentos)
{
    const QString carpeta = CarpetaExportacion::Actual(dm, documentos);
    const QString ruta = DialogService::actual().guardaArchivo(QStringLiteral("Guardar como"), kFiltroTexto,
                                                               carpeta + u'/' + Polizas::NombreArchivoDia(dia, numero),
                                                               QStringLiteral(".txt"));
    if (ruta.isEmpty())
        return false;
    const QFileInfo elegido(ruta);
    // The folder is accepted and kept before the file is written, so a refused folder stops here
    // with nothing generated, while a write that fails later leaves the new folder in place.
    const QString rechazo = CarpetaExportacion::Cambia(dm, elegido.absolutePath());
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        return false;
    }
    frmMensaje()->MuestraMensaje(QStringLiteral("Generando archivo con la información..."));
    QString error;
    const bool escrito =
        Polizas::EscribeArchivo(ruta, Polizas::Lineas(dm, p, dia, numero, concepto, Polizas::Estilo::Dia), error);
    frmMensaje()->close();
    if (!escrito) {
        qWarning().noquote() << "No se escribió la póliza" << ruta << ":" << error;
        apoyo::advierte(QStringLiteral("No es posible crear el Archivo\rpara exportar la información.\r\rSeleccione "
                                       "otra Carpeta y/o otro Nombre."));
    }
    return escrito;
}

} // namespace PolizaDia

TfrmPolizaDia::TfrmPolizaDia(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmPolizaDia"));
    setWindowTitle(QStringLiteral("Póliza de Diario"));
    apoyo::ponHint(this, QStringLiteral("Muestra, Imprime y Exporta la Póliza de Diario"));
    documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    pideFecha = [](const QDate &d) { return EligeFecha(d); };

    auto *capas = new QVBoxLayout(this);
    auto *campos = new QGridLayout;
    edNumPoliza = new QLineEdit(this);
    edNumPoliza->setObjectName(QStringLiteral("edNumPoliza"));
    campos->addWidget(new QLabel(QStringLiteral("No. Póliza:"), this), 0, 0);
    campos->addWidget(edNumPoliza, 0, 1);
    VentanaDia::Crea(this, campos, 1, edFecha, btFecha);
    apoyo::ponHint(btFecha, QStringLiteral("Utilizar el calendario| "));
    edConcepto = new QLineEdit(this);
    edConcepto->setObjectName(QStringLiteral("edConcepto"));
    campos->addWidget(new QLabel(QStringLiteral("Concepto:"), this), 2, 0);
    campos->addWidget(edConcepto, 2, 1, 1, 2);
    campos->setColumnStretch(1, 1);
    capas->addLayout(campos);

    grdPoliza = apoyolistados::rejilla(this);
    grdPoliza->setObjectName(QStringLiteral("grdPoliza"));
    capas->addWidget(grdPoliza, 1);
    capas->addLayout(apoyo::barraNavegacion(this, grdPoliza, true));

    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    apoyo::ponHint(btImprimir, QStringLiteral("Mostrar la Póliza en la fecha seleccionada| "));
    btExportar = apoyo::boton(this, QStringLiteral("&Exportar a ContPaq(tm)..."), QStringLiteral("btExportar"));
    apoyo::ponHint(btExportar, QStringLiteral("Exportar la Póliza al Formato de ContPaq(tm)| "));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    capas->addLayout(apoyo::filaBotones({btImprimir, btExportar, btCerrar}));

    VentanaDia::Pon(edFecha, QDate::currentDate());
    for (QLineEdit *e : {edNumPoliza, edFecha, edConcepto})
        e->installEventFilter(this);
    connect(btFecha, &QPushButton::clicked, this, &TfrmPolizaDia::eligeFecha);
    connect(btImprimir, &QPushButton::clicked, this, [this] { btImprimirClick(); });
    connect(btExportar, &QPushButton::clicked, this, [this] { btExportarClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(720, 520);
}

TfrmPolizaDia::~TfrmPolizaDia()
{
    // The grid is a child widget, destroyed by the base class after this class's members, so it
    // lets go of the model before FModelo and then FLineas disappear.
    grdPoliza->setModel(nullptr);
}

void TfrmPolizaDia::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FMostrada) {
        FMostrada = true;
        FormShow();
    }
}

void TfrmPolizaDia::FormShow()
{
    edNumPoliza->setText(QString::number(FDm.Pref.NumPoliza));
    edConcepto->setText(Polizas::kConceptoDia);
    try {
        // The cash account is read here for the printed report. If the read fails the error is
        // told, CtaContCaja keeps what it had and the window goes on.
        CtaContCaja = Polizas::CuentaCaja(FDm);
    } catch (const db::DbError &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tConcep"));
    }
    LimpiaPoliza();
}

// The number comes from Pref and not from the field, so callers put the field's value there first.
// The concept travels along for Genera; Limpia and the filter of muestraLineas do not look at it.
Polizas::Clave TfrmPolizaDia::clave(const QDate &dia) const
{
    return {FDm.EmpresaActiva, FDm.Pref.NumPoliza, dia, edConcepto->text()};
}

void TfrmPolizaDia::LimpiaPoliza()
{
    FDm.Pref.NumPoliza = numeroDe(edNumPoliza->text());
    // Written back so the field shows the number really in use: "abc" becomes 1 in both places.
    edNumPoliza->setText(QString::number(FDm.Pref.NumPoliza));
    const QDate dia = VentanaDia::Lee(edFecha);
    try {
        // Another computer generating now keeps its lines; ours were not there yet.
        const ReportesDia::Retencion tabla(FDm, {kPolizas});
        if (tabla.ok() && dia.isValid())
            Polizas::Limpia(FDm, clave(dia));
        muestraLineas(dia);
    } catch (const db::DbError &e) {
        FDm.MuestraErrorBD(e, kPolizas);
    }
}

void TfrmPolizaDia::muestraLineas(const QDate &dia)
{
    // Taken apart from the outside in: the grid drops the model, then the model goes, and only
    // then is the dataset under it replaced.
    grdPoliza->setModel(nullptr);
    FModelo.reset();
    FLineas = std::make_unique<db::Dataset>(FDm.dbMain(), esquema::tabla(db::names::Main, kPolizas));
    FLineas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), FDm.EmpresaActiva) &&
                       db::Filter::eq(QStringLiteral("NumPoliza"), FDm.Pref.NumPoliza) &&
                       db::Filter::eq(QStringLiteral("Fecha"), dia.isValid() ? QVariant(dia) : QVariant()));
    // Both lookups go through ClaveConcepto to tConcep and differ only in the field they bring
    // back.
    const auto concepto = [](const QString &nombre, const QString &campo) {
        db::LookupField f;
        f.name = nombre;
        f.keyFields = {QStringLiteral("ClaveConcepto")};
        f.lookupTable = esquema::tabla(db::names::Main, QStringLiteral("tConcep"));
        f.lookupKeys = {QStringLiteral("ClaveConcepto")};
        f.resultField = campo;
        return f;
    };
    FLineas->addLookupField(concepto(QStringLiteral("Concepto"), QStringLiteral("Concepto")));
    FLineas->addLookupField(concepto(QStringLiteral("CuentaContable"), QStringLiteral("CuentaContable")));
    FLineas->addCalcField(db::ColumnDef::text(QStringLiteral("Movimiento"), 5));
    // TipoMovto "0" is a charge and any other value is shown as a credit, matching the "0" and "1"
    // that Polizas::ArmaLineas writes.
    FLineas->events.calcFields = [](db::Dataset &t) {
        t.setValue(QStringLiteral("Movimiento"),
                   t.text(QStringLiteral("TipoMovto")) == u"0" ? QStringLiteral("Cargo") : QStringLiteral("Abono"));
    };
    FLineas->open();
    FModelo = std::make_unique<db::DatasetModel>(*FLineas);
    FModelo->setColumns({QStringLiteral("NumeroMovto"), QStringLiteral("ClaveConcepto"), QStringLiteral("Concepto"),
                         QStringLiteral("CuentaContable"), QStringLiteral("Movimiento"), QStringLiteral("Cantidad")},
                        {QStringLiteral("No."), QStringLiteral("Clave"), QStringLiteral("Concepto"),
                         QStringLiteral("Cuenta Contable"), QStringLiteral("Movimiento"), QStringLiteral("Importe")});
    grdPoliza->setModel(FModelo.get());
    apoyo::columnaNumerica(grdPoliza, 5);
    grdPoliza->resizeColumnsToContents();
}

bool TfrmPolizaDia::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *caja = qobject_cast<QLineEdit *>(objeto);
    if (caja && (caja == edNumPoliza || caja == edFecha || caja == edConcepto)) {
        if (apoyo::esEnter(evento)) {
            // Enter walks from number to day, concept and print button, and is consumed here so
            // that the dialog does not also take it as a press of a default button.
            QWidget *siguiente = caja == edNumPoliza ? static_cast<QWidget *>(edFecha)
                                 : caja == edFecha   ? static_cast<QWidget *>(edConcepto)
                                                     : static_cast<QWidget *>(btImprimir);
            siguiente->setFocus();
            return true;
        }
        // Number and day are part of the key of the lines, so leaving either one clears and
        // reloads the grid, the day only when Valida accepts it. The concept is not used to select
        // lines and needs nothing. dejaElControl is given btCerrar to judge whether the loss of
        // focus counts.
        if (evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento, btCerrar)) {
            if (caja == edNumPoliza)
                LimpiaPoliza();
            else if (caja == edFecha && VentanaDia::Valida(edFecha))
                LimpiaPoliza();
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmPolizaDia::eligeFecha()
{
    if (VentanaDia::Elige(pideFecha, edFecha))
        LimpiaPoliza();
}

std::optional<QDate> TfrmPolizaDia::checaDia(bool imprimir)
{
    if (!VentanaDia::Valida(edFecha))
        return std::nullopt;
    QDate dia = VentanaDia::Lee(edFecha);
    QDate anterior, siguiente;
    QString motivo;
    // For a day off, siguiente holds the day proposed and motivo the reason shown in the question.
    // With no following day to offer, the operation ends.
    if (FDm.ChecaDiaNoLaboral(nullptr, anterior, dia, siguiente, motivo)) {
        if (!siguiente.isValid())
            return std::nullopt;
        dia = siguiente;
        // The proposed day is put in the field and its lines cleared before the question, so
        // answering no leaves the window on the proposed day.
        VentanaDia::Pon(edFecha, dia);
        LimpiaPoliza();
        if (!DialogService::actual().confirma(
                QStringLiteral("La fecha seleccionada es un día no laborable,\r\r") + motivo +
                QStringLiteral("\r\rLa fecha sugerida es el siguiente día disponible.\r\r") +
                (imprimir ? QStringLiteral("¿Desea realizar la impresión?")
                          : QStringLiteral("¿Desea realizar la exportación?"))))
            return std::nullopt;
    }
    // The day worked on, the suggested one included, must be closed already.
    if (!FDm.FechaUltCierre.isValid() || dia > FDm.FechaUltCierre) {
        // The last closed day itself passes: with the close at day 10, day 10 goes on and day 11
        // is refused. With no close on record every day is refused.
        apoyo::advierte(imprimir ? QStringLiteral("La fecha seleccionada es un día que no ha sido cerrado,\rno es "
                                                  "posible Imprimir la Póliza.")
                                 : QStringLiteral("La fecha seleccionada es un día que no ha sido cerrado,\rno es "
                                                  "posible Generar y Exportar la Póliza."));
        edFecha->setFocus();
        return std::nullopt;
    }
    return dia;
}

// The field is set before LimpiaPoliza, which takes the number from it: after policy 12 the text
// has to say 13 already, or Pref would go back to 12. The clearing then acts on number 13, and the
// lines of 12 stay in tPolizas.
void TfrmPolizaDia::avanzaNumero()
{
    FDm.Pref.NumPoliza += 1;
    edNumPoliza->setText(QString::number(FDm.Pref.NumPoliza));
    FDm.GrabaNumPoliza();
    LimpiaPoliza();
}

bool TfrmPolizaDia::btImprimirClick()
{
    FDm.Pref.NumPoliza = numeroDe(edNumPoliza->text());
    const std::optional<QDate> dia = checaDia(true);
    return dia && ImprimePoliza(*dia);
}

// Printing only needs Construye, so the lines come from memory and no row is added to tPolizas. A
// policy in state SinCuenta is printed as well, with the missing accounts blank.
bool TfrmPolizaDia::ImprimePoliza(const QDate &dia)
{
    TfrmMensaje *mensaje = frmMensaje();
    Polizas::Poliza p;
    try {
        p = Polizas::Construye(FDm, dia, [mensaje](const QString &t) {
            if (t.isEmpty())
                mensaje->close();
            else
                mensaje->MuestraMensaje(t);
        });
    } catch (const db::DbError &e) {
        mensaje->close();
        FDm.MuestraErrorBD(e, e.table());
        return false;
    }
    mensaje->close();
    if (p.estado == Polizas::Poliza::SinOperaciones) {
        apoyo::advierte(QStringLiteral("No existen operaciones para imprimir."));
        edFecha->setFocus();
        return false;
    }
    if (p.estado == Polizas::Poliza::Ocupada)
        return false;
    if (!Polizas::ImprimeDiario(FDm, p, dia, FDm.Pref.NumPoliza, CtaContCaja, false, archivoPdf))
        return false;
    avanzaNumero();
    return true;
}

bool TfrmPolizaDia::btExportarClick()
{
    FDm.Pref.NumPoliza = numeroDe(edNumPoliza->text());
    const std::optional<QDate> dia = checaDia(false);
    if (!dia)
        return false;
    if (edConcepto->text().trimmed().isEmpty()) {
        apoyo::advierte(QStringLiteral("Para poder Exportar la Póliza deberá\rcapturar un Concepto."));
        edConcepto->setFocus();
        return false;
    }
    if (!GeneraPoliza(*dia)) {
        btExportar->setFocus();
        return false;
    }
    apoyo::advierte(QStringLiteral("La Póliza se generó correctamente."));
    // Reached only with the file written, so a failed or cancelled export can be tried again under
    // the same number.
    avanzaNumero();
    edFecha->setFocus();
    return true;
}

bool TfrmPolizaDia::GeneraPoliza(const QDate &dia)
{
    TfrmMensaje *mensaje = frmMensaje();
    const auto avance = [mensaje](const QString &t) {
        if (t.isEmpty())
            mensaje->close();
        else
            mensaje->MuestraMensaje(t);
    };
    try {
        // Held from the load to the file's last line.
        const ReportesDia::Retencion tablas(FDm, {QStringLiteral("tTempMovtos"), kPolizas});
        // Genera and Construye take the same hold again inside, and the one Construye takes is the
        // one tested; a failure comes back as Ocupada.
        const Polizas::Poliza p = Polizas::Genera(FDm, clave(dia), false, avance);
        mensaje->close();
        if (p.estado == Polizas::Poliza::SinOperaciones) {
            apoyo::advierte(QStringLiteral("No existen operaciones para generar."));
            return false;
        }
        if (p.estado == Polizas::Poliza::Ocupada)
            return false;
        // The lines are shown before the account check: Genera saves them even without accounts,
        // and the grid then lets the user see which concept has an empty Cuenta Contable.
        muestraLineas(dia);
        if (p.estado == Polizas::Poliza::SinCuenta) {
            apoyo::advierte(Polizas::MensajeSinCuenta);
            return false;
        }
        // If the file is not written the rows stay in tPolizas; the next attempt with the same key
        // deletes them in Genera before inserting new ones.
        return PolizaDia::ExportaPolizaTxt(FDm, p, dia, FDm.Pref.NumPoliza, edConcepto->text(), documentos);
    } catch (const db::DbError &e) {
        mensaje->close();
        qWarning().noquote() << "La póliza del día no se generó:" << e.message();
        FDm.MuestraErrorBD(e, e.table());
        return false;
    }
}
