/*
 * Fills a modal card with one customer's data, then lists that customer's operations in a grid
 * below it. Prepara reads the customer row and the pictures, and keeps the key, mode and date in
 * FClave, FModo and FFecha. It then queues CargaOperaciones on a zero timer, which works from
 * those three fields, so Prepara has to run first. The operations pass through a work table into
 * m_operaciones, and m_modelo hands them to the grid. Because each of these leans on the one
 * before, they are taken down in reverse: grid, model, dataset.
 */
#include "customers/infoclte.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/primerafila.h"
#include "core/schema/esquema.h"
#include "customers/fotoscliente.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *etiqueta(QWidget *padre, const QString &nombre, const QString &texto = {})
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    return l;
}

void progreso(const QString &texto)
{
    // The hook may be unset, and calling it then would fail, so progress is reported only where
    // the program supplied one.
    if (dmMain()->Presentacion.progreso)
        dmMain()->Presentacion.progreso(texto);
}

void cierraProgreso()
{
    if (dmMain()->Presentacion.cierraProgreso)
        dmMain()->Presentacion.cierraProgreso();
}

} // namespace

TfrmInfoClte::TfrmInfoClte(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmInfoClte"));
    setWindowTitle(QStringLiteral("Información del Usuario"));
    auto *principal = new QVBoxLayout(this);
    pnCliente = etiqueta(this, QStringLiteral("pnCliente"));
    pnCliente->setAlignment(Qt::AlignCenter);
    QFont grande = pnCliente->font();
    // The enlarged font starts from the label's own, so it follows the desktop setting, and it is
    // reused for the two operation headings further down.
    grande.setBold(true);
    grande.setPointSize(grande.pointSize() + 3);
    pnCliente->setFont(grande);
    principal->addWidget(pnCliente);

    auto *datos = new QHBoxLayout;
    auto *forma = new QFormLayout;
    lbClave = etiqueta(this, QStringLiteral("lbClave"));
    lbFecNacTit = etiqueta(this, QStringLiteral("lbFecNacTit"), QStringLiteral("Fec. Nac."));
    lbFecNac = etiqueta(this, QStringLiteral("lbFecNac"));
    lbRFC = etiqueta(this, QStringLiteral("lbRFC"));
    lbCiudad = etiqueta(this, QStringLiteral("lbCiudad"));
    lbColonia = etiqueta(this, QStringLiteral("lbColonia"));
    lbDireccion = etiqueta(this, QStringLiteral("lbDireccion"));
    lbIdent = etiqueta(this, QStringLiteral("lbIdent"));
    forma->addRow(QStringLiteral("No. Interno:"), lbClave);
    forma->addRow(lbFecNacTit, lbFecNac);
    forma->addRow(QStringLiteral("R.F.C.:"), lbRFC);
    forma->addRow(QStringLiteral("Ciudad:"), lbCiudad);
    forma->addRow(QStringLiteral("Colonia:"), lbColonia);
    forma->addRow(QStringLiteral("Dirección:"), lbDireccion);
    forma->addRow(QStringLiteral("Ident:"), lbIdent);
    datos->addLayout(forma, 1);
    imFoto = etiqueta(this, QStringLiteral("imFoto"));
    imFirma = etiqueta(this, QStringLiteral("imFirma"));
    for (QLabel *im : {imFoto, imFirma}) {
        // The fixed size takes effect at once, before any layout runs, and Prepara counts on that
        // when it scales the pictures to the label's size.
        im->setFixedSize(120, 140);
        im->setFrameShape(QFrame::Box);
        im->setAlignment(Qt::AlignCenter);
        datos->addWidget(im, 0, Qt::AlignTop);
    }
    principal->addLayout(datos);

    pnOperaciones = etiqueta(this, QStringLiteral("pnOperaciones"));
    pnOperaciones->setAlignment(Qt::AlignCenter);
    pnOperaciones->setFont(grande);
    principal->addWidget(pnOperaciones);
    pnNoHaTenido = etiqueta(this, QStringLiteral("pnNoHaTenido"), QStringLiteral("No ha Tenido"));
    pnNoHaTenido->setAlignment(Qt::AlignCenter);
    pnNoHaTenido->setFont(grande);
    pnNoHaTenido->hide();
    principal->addWidget(pnNoHaTenido);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    principal->addWidget(grid, 1);
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btCerrar}));
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);

    // Placed and sized as every window of the program, over the window that opened it.
    geometria::alMostrarse(this, owner);
}

TfrmInfoClte::~TfrmInfoClte()
{
    // Members are destroyed before QWidget deletes its children, so the dataset goes while the
    // grid and the model still exist. Detaching the model first keeps the view from asking for
    // rows that are gone.
    grid->setModel(nullptr);
}

// Mode 0 names a month and any other mode prints a range. With 5 March 2024 as the date and 20
// March 2024 as today, mode 0 looks up month name 3 and ends in "DE 2024", while mode 1 gives
// "OPERACIONES DEL 05/03/2024 AL 20/03/2024".
QString TfrmInfoClte::Encabezado(int modo, const QDate &fecha, const QDate &hoy)
{
    if (modo == 0)
        return QStringLiteral("OPERACIONES EN ") + dmMain()->MesesMayusculas.value(fecha.month()) +
               QStringLiteral(" DE ") + QString::number(fecha.year());
    return QStringLiteral("OPERACIONES DEL ") + fecha.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" AL ") +
           hoy.toString(QStringLiteral("dd/MM/yyyy"));
}

// Returns false when the query fails, after showing the error, or when no row matches. In both
// cases the labels keep their earlier text and no load of operations is queued.
bool TfrmInfoClte::Prepara(const QString &claveCliente, int modo, const QDate &fecha)
{
    TdmMain *dm = dmMain();
    FClave = claveCliente;
    FModo = modo;
    FFecha = fecha;
    pnNoHaTenido->hide();
    std::optional<QVariantList> c;
    try {
        // The columns are read below by position, 0 to 15, so a change in the SELECT list must be
        // carried to every index. The left joins keep the customer even when the city, state,
        // country or identification type has no match.
        c = db::primeraFila(
            dm->dbMain(),
            QStringLiteral(
                "SELECT c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.ClaveCliente, c.FecNac, c.RFC, "
                "ci.Ciudad, e.Estado, p.Pais, c.Colonia, c.Domicilio, c.NumInt, c.NumExt, c.Ident, t.TipoId, "
                "c.PersonaMoral FROM tCliente c LEFT JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad "
                "LEFT JOIN tEstados e ON e.ClaveEstado = ci.ClaveEstado LEFT JOIN tPaises p ON p.ClavePais "
                "= e.ClavePais LEFT JOIN tTiposId t ON t.ClaveId = c.ClaveId WHERE c.NumEmp = ? AND "
                "c.ClaveCliente = ?"),
            {dm->EmpresaActiva, claveCliente}, QStringLiteral("tCliente"));
    } catch (const db::DbError &e) {
        dm->MuestraErrorBD(e, QStringLiteral("tCliente"));
        return false;
    }
    if (!c)
        return false;
    const auto t = [&](int i) { return c->at(i).toString().trimmed(); };
    pnCliente->setText(TdmMain::UneNombreCompleto(t(0), t(1), t(2)));
    lbClave->setText(t(3));
    // Column 15, PersonaMoral, decides whether the date is headed as a constitution or a birth
    // date.
    lbFecNacTit->setText(c->at(15).toBool() ? QStringLiteral("Fec. Const.") : QStringLiteral("Fec. Nac."));
    // A null or unreadable date gives an invalid QDate and so a blank label; "1980-05-07" is shown
    // as 07/05/1980.
    const QDate nacimiento = QDate::fromString(t(4), Qt::ISODate);
    lbFecNac->setText(nacimiento.isValid() ? nacimiento.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    lbRFC->setText(t(5));
    // State and country are joined through the city, so without a city there is nothing to put
    // after it and the label stays blank.
    lbCiudad->setText(t(6).isEmpty() ? QString() : QStringList{t(6), t(7), t(8)}.join(QStringLiteral(", ")));
    lbColonia->setText(t(9));
    QString domicilio = c->at(10).toString();
    // Blank numbers add no stray space: "Centro" with NumInt "2" and NumExt "45" becomes "Centro 2
    // 45".
    for (const int i : {11, 12})
        if (!t(i).isEmpty())
            domicilio += u' ' + c->at(i).toString();
    lbDireccion->setText(domicilio);
    lbIdent->setText(t(13) + QStringLiteral("  ") + t(14));

    const QStringList imagenes = FotosCliente::Imagenes(claveCliente);
    // value() yields an empty string when the list is short, where at() would go out of bounds.
    const QPixmap foto = FotosCliente::Carga(imagenes.value(0), FotosCliente::FotoDefecto);
    const QPixmap firma = FotosCliente::Carga(imagenes.value(1), FotosCliente::FirmaDefecto);
    // An empty pixmap also clears the picture of a customer shown earlier. Scaling keeps the
    // proportions, so a 600 x 600 photo becomes 120 x 120 inside the 120 x 140 frame.
    imFoto->setPixmap(foto.isNull() ? QPixmap() : foto.scaled(imFoto->size(), Qt::KeepAspectRatio));
    imFirma->setPixmap(firma.isNull() ? QPixmap() : firma.scaled(imFirma->size(), Qt::KeepAspectRatio));
    // The operations after the card is painted.
    QTimer::singleShot(0, this, &TfrmInfoClte::CargaOperaciones);
    return true;
}

void TfrmInfoClte::MuestraInformacion(const QString &claveCliente, int modo, const QDate &fecha)
{
    Prepara(claveCliente, modo, fecha);
    // exec() runs the event loop in which the load queued by Prepara takes place.
    exec();
}

void TfrmInfoClte::CargaOperaciones()
{
    TdmMain *dm = dmMain();
    // Read once, so that the heading and the range searched end on the same day even around
    // midnight.
    const QDate hoy = QDate::currentDate();
    pnOperaciones->setText(Encabezado(FModo, FFecha, hoy));
    progreso(QStringLiteral("Preparando Información..."));
    // The view lets go of the model before it is deleted, and the dataset beneath is released
    // last. A repeated call therefore starts from an empty grid.
    grid->setModel(nullptr);
    delete m_modelo;
    m_modelo = nullptr;
    m_operaciones.reset();
    // True means the work table could not be emptied. Going on would mix this customer's rows with
    // another station's, so the load stops with the grid empty.
    if (dm->BorraEnvioInfo()) {
        cierraProgreso();
        DialogService::actual().mensaje(QStringLiteral("Otra Persona no permite utilizar\resta opción por el "
                                                       "momento.\r\rDeberá intentarlo mas tarde."),
                                        TipoMensaje::Advertencia);
        return;
    }
    progreso(QStringLiteral("Buscando operaciones..."));
    // For 17 May 2024, mode 0 searches 1 to 17 May, and mode 1 searches from 17 May to today.
    const QDate desde = FModo == 0 ? QDate(FFecha.year(), FFecha.month(), 1) : FFecha;
    const QDate hasta = FModo == 0 ? FFecha : hoy;
    const int resultado = dm->CargaOperacionesPeriodo(-1, QString(), desde, hasta, FClave, false, false, false);
    cierraProgreso();
    // Only result 2 is treated as a failure; with any other value the table is read.
    if (resultado == 2) {
        DialogService::actual().mensaje(
            QStringLiteral("No fué posible generar la Información de sus Operaciones,\res probable que la base de "
                           "datos se encuentre ocupada.\rPor favor intentelo mas tarde."),
            TipoMensaje::Advertencia);
        return;
    }
    try {
        m_operaciones = std::make_unique<db::Dataset>(dm->dbTrans(),
                                                      esquema::tabla(db::names::Trans, QStringLiteral("tEnvioInfo")));
        // The extra currency field is declared before open(), while the dataset's fields are still
        // being defined.
        dm->AgregaCampoDivisa(*m_operaciones, QStringLiteral("Divisa"), QStringLiteral("Divisa"));
        m_operaciones->open();
    } catch (const db::DbError &e) {
        m_operaciones.reset();
        dm->MuestraErrorBD(e, QStringLiteral("tEnvioInfo"));
        return;
    }
    m_modelo = new db::DatasetModel(*m_operaciones, this);
    // The two lists pair up by position, field name first and heading second: ImporteCaptura
    // appears under "Importe".
    m_modelo->setColumns({QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("Tipo"),
                          QStringLiteral("Folio"), QStringLiteral("Divisa"), QStringLiteral("Cantidad"),
                          QStringLiteral("Cotizacion"), QStringLiteral("ImporteCaptura"), QStringLiteral("Concepto")},
                         {QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("Tipo"),
                          QStringLiteral("Folio"), QStringLiteral("Divisa"), QStringLiteral("Cantidad"),
                          QStringLiteral("Cotización"), QStringLiteral("Importe"), QStringLiteral("Concepto")});
    grid->setModel(m_modelo);
    // Reached only after a complete load, so an error or a busy table is not presented as a
    // customer without operations.
    pnNoHaTenido->setVisible(m_modelo->rowCount() == 0);
}
