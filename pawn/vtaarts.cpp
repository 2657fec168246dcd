#include "pawn/vtaarts.h"

#include "pawn/apoyoexistencia.h"
#include "pawn/artsremate.h"
#include "pawn/impresionventas.h"
#include "pawn/ventaarts.h"

#include "cash/peticiones.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/darcambio.h"
#include "shell/wait.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

namespace {

const QString kFormato = QStringLiteral("dd/MM/yyyy");

QLabel *etiqueta(QWidget *padre, const char *nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

QLineEdit *edicion(QWidget *padre, const char *nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    return e;
}

} // namespace

TfrmVtaArts::TfrmVtaArts(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVtaArts"));
    setWindowTitle(QStringLiteral("Remate y Remisión de Artículos"));
    resize(960, 700);
    auto *principal = new QVBoxLayout(this);
    // Two grids of eight rows each and the document between them: closer rows keep it all on
    // the main window's screen.
    principal->setSpacing(3);
    principal->setContentsMargins(6, 6, 6, 6);
    grdDocumentos = ApoyoExistencia::grilla(this, QStringLiteral("grdDocumentos"));
    principal->addWidget(grdDocumentos, 1);
    auto *busqueda = new QHBoxLayout;
    busqueda->addLayout(apoyo::barraNavegacion(this, grdDocumentos, false));
    busqueda->addWidget(new QLabel(QStringLiteral("Ir al Folio:"), this));
    edBusca = edicion(this, "edBusca");
    busqueda->addWidget(edBusca);
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    busqueda->addWidget(btBuscar);
    principal->addLayout(busqueda);

    // The document's figures in two rows beside its type, so both grids keep their eight rows on
    // the main window's screen.
    auto *encabezado = new QGridLayout;
    lbFolio = etiqueta(this, "lbFolio");
    edFecha = edicion(this, "edFecha");
    lbTotCosto = etiqueta(this, "lbTotCosto");
    lbTotImporte = etiqueta(this, "lbTotImporte");
    lbUsuario = etiqueta(this, "lbUsuario");
    pnStatus = etiqueta(this, "pnStatus");
    const auto par = [&](int fila, int columna, const QString &texto, QWidget *w) {
        if (!texto.isEmpty())
            encabezado->addWidget(new QLabel(texto, this), fila, columna);
        encabezado->addWidget(w, fila, columna + 1);
    };
    par(0, 0, QStringLiteral("Folio:"), lbFolio);
    par(0, 2, QStringLiteral("Fecha:"), edFecha);
    par(0, 4, QStringLiteral("Usuario:"), lbUsuario);
    par(1, 0, QStringLiteral("Total Costo:"), lbTotCosto);
    par(1, 2, QStringLiteral("Total Importe:"), lbTotImporte);
    par(1, 4, QString(), pnStatus);
    auto *cabeza = new QHBoxLayout;
    cabeza->addLayout(encabezado, 1);
    principal->addLayout(cabeza);
    auto *tipo = new QGroupBox(QStringLiteral("Tipo de Operación"), this);
    auto *filaTipo = new QHBoxLayout(tipo);
    rbRemate = new QRadioButton(QStringLiteral("R&emate"), tipo);
    rbRemate->setObjectName(QStringLiteral("rbRemate"));
    rbRemision = new QRadioButton(QStringLiteral("Re&misión"), tipo);
    rbRemision->setObjectName(QStringLiteral("rbRemision"));
    filaTipo->addWidget(rbRemate);
    filaTipo->addWidget(rbRemision);
    edCliente = edicion(this, "edCliente");
    btBuscarUsuario = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscarUsuario"));
    btPublico = apoyo::boton(this, QStringLiteral("X"), QStringLiteral("btPublico"));
    filaTipo->addWidget(edCliente);
    filaTipo->addWidget(btBuscarUsuario);
    filaTipo->addWidget(btPublico);
    cabeza->addWidget(tipo);

    principal->addWidget(new QLabel(QStringLiteral("Artículos"), this));
    grdLineas = ApoyoExistencia::grilla(this, QStringLiteral("grdLineas"));
    principal->addWidget(grdLineas, 1);
    auto *lineas = new QHBoxLayout;
    lineas->addWidget(new QLabel(QStringLiteral("Precio:"), this));
    edPrecio = edicion(this, "edPrecio");
    lineas->addWidget(edPrecio);
    btGrabaArticulo = apoyo::boton(this, QStringLiteral("Grab. &Artic"), QStringLiteral("btGrabaArticulo"));
    btBorraArticulo = apoyo::boton(this, QStringLiteral("&Borr. Artic."), QStringLiteral("btBorraArticulo"));
    lineas->addWidget(btGrabaArticulo);
    lineas->addWidget(btBorraArticulo);
    lineas->addWidget(new QLabel(QStringLiteral("Selección de Artículo para Agregar:"), this));
    edArticulo = edicion(this, "edArticulo");
    lineas->addWidget(edArticulo);
    btSelArticulo = apoyo::boton(this, QStringLiteral("Buscar/&Seleccionar Artículo"), QStringLiteral("btSelArticulo"));
    lineas->addWidget(btSelArticulo);
    principal->addLayout(lineas);

    btNuevo = apoyo::boton(this, QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"));
    btActualiza = apoyo::boton(this, QStringLiteral("Aplica&r"), QStringLiteral("btActualiza"));
    btImprRecibo = apoyo::boton(this, QStringLiteral("I&mpr Recibo"), QStringLiteral("btImprRecibo"));
    btImprime = apoyo::boton(this, QStringLiteral("&Impr Relación"), QStringLiteral("btImprime"));
    btCancelar = apoyo::boton(this, QStringLiteral("Cancelar"), QStringLiteral("btCancelar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btNuevo, btActualiza, btImprRecibo, btImprime, btCancelar, btCerrar}));
    for (QWidget *w : std::initializer_list<QWidget *>{tipo, edFecha, edCliente, btBuscarUsuario, btPublico, edPrecio,
                                                       btGrabaArticulo, btBorraArticulo, edArticulo, btSelArticulo})
        w->setProperty("tag", 2);
    creaTablas();
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);

    connect(btNuevo, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btNuevoClick(); }); });
    connect(btActualiza, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btActualizaClick(); }); });
    connect(btCancelar, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btCancelarClick(); }); });
    connect(btImprRecibo, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btImprReciboClick(); }); });
    connect(btImprime, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btImprimeClick(); }); });
    connect(btBuscarUsuario, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btBuscarUsuarioClick(); }); });
    connect(edCliente, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btBuscarUsuarioClick(); }); });
    connect(btPublico, &QPushButton::clicked, this, [this] {
        VentaArts::PonCliente(*dmMain(), FolioActual(), VentaArts::kPublicoGeneral);
        edCliente->clear();
        recarga(FolioActual());
    });
    connect(rbRemate, &QRadioButton::clicked, this, [this] {
        VentaArts::PonTipo(*dmMain(), FolioActual(), QStringLiteral("R"));
        recarga(FolioActual());
    });
    connect(rbRemision, &QRadioButton::clicked, this, [this] {
        VentaArts::PonTipo(*dmMain(), FolioActual(), QStringLiteral("E"));
        recarga(FolioActual());
    });
    connect(edFecha, &QLineEdit::editingFinished, this, [this] {
        const QDate fecha = QDate::fromString(edFecha->text(), kFormato);
        if (fecha.isValid() && VentaArts::PonFecha(*dmMain(), FolioActual(), fecha))
            recarga(FolioActual());
    });
    connect(btSelArticulo, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btSelArticuloClick(); }); });
    connect(edArticulo, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btSelArticuloClick(); }); });
    connect(btGrabaArticulo, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btGrabaArticuloClick(); }); });
    connect(edPrecio, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btGrabaArticuloClick(); }); });
    connect(btBorraArticulo, &QPushButton::clicked, this,
            [this] { ApoyoExistencia::protege([this] { btBorraArticuloClick(); }); });
    connect(btBuscar, &QPushButton::clicked, this, [this] { ApoyoExistencia::protege([this] { btBuscarClick(); }); });
    connect(edBusca, &QLineEdit::returnPressed, this,
            [this] { ApoyoExistencia::protege([this] { btBuscarClick(); }); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmVtaArts::~TfrmVtaArts() = default;

void TfrmVtaArts::changeEvent(QEvent *evento)
{
    QDialog::changeEvent(evento);
    if (evento->type() == QEvent::ActivationChange && isActiveWindow())
        if (TfrmWait *espera = frmWait())
            espera->close();
}

void TfrmVtaArts::creaTablas()
{
    TdmMain &dm = *dmMain();
    m_documentos = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tVtasArts")));
    m_documentos->setFilter(
        db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
        (db::Filter::eq(QStringLiteral("Procesado"), false) || db::Filter::isNull(QStringLiteral("Procesado"))));
    m_documentos->addCalcField(db::ColumnDef::text(QStringLiteral("Usuario"), 200));
    m_documentos->addCalcField(db::ColumnDef::text(QStringLiteral("TipoOper"), 10));
    m_documentos->events.calcFields = [&dm](db::Dataset &d) {
        const QString nombre = ApoyoExistencia::nombreCliente(dm, d.text(QStringLiteral("ClaveCliente")), false);
        d.setValue(QStringLiteral("Usuario"), nombre.left(200));
        d.setValue(QStringLiteral("TipoOper"), d.text(QStringLiteral("TipoOperacion")) == u"R"
                                                   ? QStringLiteral("REMATE")
                                                   : QStringLiteral("REMISION"));
    };
    m_modeloDocumentos = new db::DatasetModel(*m_documentos, this);
    grdDocumentos->setModel(m_modeloDocumentos);
    m_lineas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tPartsVtaArts")));
    m_lineas->addCalcField(db::ColumnDef::text(QStringLiteral("Articulo"), 210));
    m_lineas->events.calcFields = [&dm](db::Dataset &d) {
        QString articulo;
        dm.dbMain().forEach(
            QStringLiteral("SELECT ClaveProd, Descripcion FROM tRemates WHERE NumEmp = ? AND Codigo = ?"),
            {dm.EmpresaActiva, d.text(QStringLiteral("Codigo"))},
            [&](const QSqlQuery &q) {
                articulo = ApoyoExistencia::nombreArticulo(dm, q.value(0).toString(), q.value(1).toString());
            },
            QStringLiteral("tRemates"));
        d.setValue(QStringLiteral("Articulo"), articulo.left(210));
    };
    m_modeloLineas = new db::DatasetModel(*m_lineas, this);
    grdLineas->setModel(m_modeloLineas);
    try {
        m_documentos->open();
        m_modeloDocumentos->setColumns(
            {QStringLiteral("Folio"), QStringLiteral("Fecha"), QStringLiteral("Usuario"), QStringLiteral("TotCosto"),
             QStringLiteral("Importe"), QStringLiteral("TipoOper")},
            {QStringLiteral("Folio"), QStringLiteral("Fecha"), QStringLiteral("Usuario"), QStringLiteral("Tot. Costo"),
             QStringLiteral("Tot. Importe"), QStringLiteral("Tipo Oper.")});
        m_modeloDocumentos->reload();
        m_modeloLineas->setColumns({QStringLiteral("Codigo"), QStringLiteral("Articulo"), QStringLiteral("Costo"),
                                    QStringLiteral("IntNoCob"), QStringLiteral("Precio")},
                                   {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Costo"),
                                    QStringLiteral("Int. No Cobrados"), QStringLiteral("Precio")});
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    connect(grdDocumentos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { muestraDocumento(); });
    if (m_modeloDocumentos->rowCount() > 0)
        grdDocumentos->selectRow(m_modeloDocumentos->rowCount() - 1);
    muestraDocumento();
}

int TfrmVtaArts::FolioActual() const
{
    const int fila = grdDocumentos->currentIndex().row();
    if (fila < 0 || fila >= m_modeloDocumentos->rowCount())
        return 0;
    return m_modeloDocumentos->keyAt(fila).value(1).toInt();
}

void TfrmVtaArts::muestraDocumento()
{
    TdmMain &dm = *dmMain();
    const int folio = FolioActual();
    const auto d = VentaArts::Lee(dm, folio);
    lbFolio->setText(d ? QString::number(folio) : QString());
    edFecha->setText(d ? d->fecha.toString(kFormato) : QString());
    lbTotCosto->setText(d ? apoyo::formatoM(d->totCosto) : QString());
    lbTotImporte->setText(d ? apoyo::formatoM(d->importe) : QString());
    pnStatus->setText(d ? VentaArts::TextoEstado(*d) : QString());
    lbUsuario->setText(d ? ApoyoExistencia::nombreCliente(dm, d->claveCliente, true) : QString());
    const bool abierto = d && !d->aplicado && !d->cancelado && dm.NivelEmpActual <= 2;
    rbRemate->setChecked(d && d->esRemate());
    rbRemision->setChecked(d && !d->esRemate());
    for (QWidget *w : std::initializer_list<QWidget *>{rbRemate, rbRemision, edFecha, edCliente, btBuscarUsuario,
                                                       btPublico, btBorraArticulo, edArticulo, btSelArticulo})
        w->setEnabled(abierto);
    edPrecio->setEnabled(abierto && d->esRemate());
    btGrabaArticulo->setEnabled(abierto && d->esRemate());
    try {
        m_lineas->close();
        m_lineas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                            db::Filter::eq(QStringLiteral("Folio"), folio));
        m_lineas->open();
        m_modeloLineas->reload();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

void TfrmVtaArts::recarga(int folio)
{
    m_modeloDocumentos->reload();
    const int fila = m_modeloDocumentos->rowForKey({dmMain()->EmpresaActiva, folio});
    if (fila >= 0)
        grdDocumentos->selectRow(fila);
    muestraDocumento();
}

void TfrmVtaArts::avisa(const QStringList &textos)
{
    for (const QString &t : textos)
        DialogService::actual().mensaje(t, TipoMensaje::Advertencia);
}

void TfrmVtaArts::btNuevoClick()
{
    int pendiente = 0;
    try {
        const auto r = VentaArts::Nuevo(*dmMain(), QDate::currentDate(), &pendiente);
        if (const QString *rechazo = std::get_if<QString>(&r)) {
            DialogService::actual().mensaje(*rechazo, TipoMensaje::Advertencia);
            recarga(pendiente);
            return;
        }
        recarga(std::get<int>(r));
        rbRemate->setFocus();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

void TfrmVtaArts::btBuscarUsuarioClick()
{
    const QString clave = ApoyoExistencia::buscaCliente(this, edCliente->text());
    if (clave.isEmpty())
        QApplication::beep();
    VentaArts::PonCliente(*dmMain(), FolioActual(), clave);
    recarga(FolioActual());
}

void TfrmVtaArts::btSelArticuloClick()
{
    TdmMain &dm = *dmMain();
    const int folio = FolioActual();
    const auto d = VentaArts::Lee(dm, folio);
    if (!d || d->aplicado || d->cancelado)
        return;
    VentaArts::Agregado a;
    const QString texto = edArticulo->text().trimmed();
    if (!texto.isEmpty()) {
        a = VentaArts::Agrega(dm, folio, texto);
    } else {
        QString codigo;
        VentaArts::Criterios criterios;
        if (!TfrmArtsRemate::SeleccionaArticulo(texto, codigo, criterios, this))
            return;
        a = codigo == u"*.*" ? VentaArts::AgregaTodos(dm, folio, criterios) : VentaArts::Agrega(dm, folio, codigo);
    }
    avisa(a.avisos);
    if (a.lineas == 0)
        QApplication::beep();
    edArticulo->clear();
    recarga(folio);
    if (a.lineas == 1 && d->esRemate())
        edPrecio->setFocus();
    else
        edArticulo->setFocus();
}

void TfrmVtaArts::btGrabaArticuloClick()
{
    const int fila = grdLineas->currentIndex().row();
    if (fila < 0 || fila >= m_modeloLineas->rowCount())
        return;
    double precio = 0;
    if (!apoyo::leeNumero(edPrecio->text(), precio)) {
        QApplication::beep();
        return;
    }
    const int partida = m_modeloLineas->keyAt(fila).value(2).toInt();
    const VentaArts::Regla r = VentaArts::CambiaPrecio(*dmMain(), FolioActual(), partida, precio);
    if (!r.texto.isEmpty())
        avisa({r.texto});
    recarga(FolioActual());
}

void TfrmVtaArts::btBorraArticuloClick()
{
    const int fila = grdLineas->currentIndex().row();
    if (fila < 0 || fila >= m_modeloLineas->rowCount())
        return;
    VentaArts::BorraLinea(*dmMain(), FolioActual(), m_modeloLineas->keyAt(fila).value(2).toInt());
    recarga(FolioActual());
}

void TfrmVtaArts::btActualizaClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    btActualiza->setEnabled(false);
    const int folio = FolioActual();
    if (const auto rechazo = VentaArts::RevisaAplicacion(dm, folio)) {
        dialogos.mensaje(*rechazo, TipoMensaje::Advertencia);
    } else {
        const bool remate = VentaArts::Lee(dm, folio)->esRemate();
        if (VentaArts::Aplica(dm, folio, QTime::currentTime()).hecho) {
            // The document was marked printed with the apply.
            if (dm.Pref.RecAutVArt == 1) {
                ImpresionVentas::ImprimeRecibo(dm, folio);
                if (remate && (dm.Pref.ShowVentanaCambio & 1)) {
                    double recibido = 0, cambio = 0;
                    (new TfrmDarCambio)
                        ->PideCantidadRecibida(recibido, cambio, VentaArts::Lee(dm, folio)->importe, false,
                                               dm.DivisaMN);
                }
            }
            dialogos.mensaje(remate ? QStringLiteral("El Remate se generó correctamente.")
                                    : QStringLiteral("La Remisión se generó correctamente."));
        } else
            dialogos.mensaje(VentaArts::MensajeFallaAplicar(), TipoMensaje::Error);
        recarga(folio);
    }
    btActualiza->setEnabled(true);
}

void TfrmVtaArts::btCancelarClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    const int folio = FolioActual();
    if (const auto rechazo = VentaArts::RevisaCancelacion(dm, folio)) {
        dialogos.mensaje(*rechazo, TipoMensaje::Advertencia);
        return;
    }
    const bool remate = VentaArts::Lee(dm, folio)->esRemate();
    const QString f = QString::number(folio);
    if (!ApoyoExistencia::autorizaCancelacion(dm) ||
        !dialogos.confirma(remate ? QStringLiteral("¿Está seguro de querer CANCELAR el Remate No. ") + f + u'?'
                                  : QStringLiteral("¿Está seguro de querer CANCELAR la Remisión No. ") + f + u'?'))
        return;
    if (VentaArts::Cancela(dm, folio))
        dialogos.mensaje(remate ? QStringLiteral("El Remate ha sido cancelado correctamente.")
                                : QStringLiteral("La Remisión ha sido cancelada correctamente."));
    else
        dialogos.mensaje(VentaArts::MensajeFallaAplicar(), TipoMensaje::Error);
    recarga(folio);
}

void TfrmVtaArts::btBuscarClick()
{
    bool ok = false;
    const int folio = edBusca->text().trimmed().toInt(&ok);
    if (edBusca->text().trimmed().isEmpty()) {
        btNuevo->setFocus();
        return;
    }
    if (!ok) {
        DialogService::actual().mensaje(QStringLiteral("Debe escribir un Número"), TipoMensaje::Advertencia);
        edBusca->clear();
        return;
    }
    recarga(folio);
}

void TfrmVtaArts::btImprReciboClick()
{
    TdmMain &dm = *dmMain();
    DialogService &dialogos = DialogService::actual();
    const int folio = FolioActual();
    const QString rechazo = ImpresionVentas::Rechazo(dm, folio, false);
    if (!rechazo.isEmpty()) {
        dialogos.mensaje(rechazo, TipoMensaje::Advertencia);
        return;
    }
    if (VentaArts::Lee(dm, folio)->impreso) {
        if (!dialogos.confirma(QStringLiteral("El Recibo del Remate o Remisión No.: ") + QString::number(folio) +
                               QStringLiteral("\rya fué impreso,\r\r¿desea volver a imprimirlo?")))
            return;
        if (dm.Pref.AutorReImp == 1 && dm.NivelEmpActual > 1) {
            int nivel = -1;
            QString motivo;
            const auto preguntas = Peticiones::Preguntas::delPrograma();
            if (!preguntas.autoriza ||
                !preguntas.autoriza(QStringLiteral("Re-imprimir Operación."), false, nivel, motivo) || nivel < 0 ||
                nivel > 1) {
                dialogos.mensaje(QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                                "autorizadas a Re-Imprimir Recibos."),
                                 TipoMensaje::Advertencia);
                return;
            }
        }
    } else {
        ImpresionVentas::MarcaImpreso(dm, folio);
    }
    ImpresionVentas::ImprimeRecibo(dm, folio);
    recarga(folio);
}

void TfrmVtaArts::btImprimeClick()
{
    TdmMain &dm = *dmMain();
    const int folio = FolioActual();
    const QString rechazo = ImpresionVentas::Rechazo(dm, folio, true);
    if (!rechazo.isEmpty()) {
        DialogService::actual().mensaje(rechazo, TipoMensaje::Advertencia);
        return;
    }
    ImpresionVentas::MarcaImpreso(dm, folio);
    ImpresionVentas::ImprimeRelacion(dm, folio);
    recarga(folio);
}
