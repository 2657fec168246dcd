/*
 * Edits, searches, sorts and prints the tBoletin records on top of VentanaCatalogo. configBoletin
 * gives the base window its table, columns and first index; the constructor then builds the inputs
 * and binds them to fields, and the overrides check a record before it is stored and carry out the
 * text search. The sorted column is kept in m_columnaOrden, which has to agree with the index set
 * on the table and with the title that carries the mark.
 */
#include "compliance/lists/boletin.h"

#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/company.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

const QString kTabla = QStringLiteral("tBoletin");
const QString kNumero = QStringLiteral("NoBoletin");
const QString kBanco = QStringLiteral("NoBanco");
const QString kDocto = QStringLiteral("NoDocto");

// The columns of the grid; the first four sort by their index.
const QStringList kColumnas{"Nombre", "RFC", "Ident", "NoDocto", "Banco", "Motivo"};
// Position matters: entry n is the index of entry n of kColumnas. Column 3 (NoDocto) sorts by
// NoDoctoKey, while columns 4 and 5 have no entry and cannot be sorted by.
const QStringList kIndices{"NombreKey", "RFCKey", "IdentKey", "NoDoctoKey"};

QString etiquetaRFC()
{
    const QString nombre = dmMain()->Pref.NombRFC;
    return nombre.isEmpty() ? QStringLiteral("R.F.C.") : nombre;
}

VentanaCatalogo::Configuracion configBoletin()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = kTabla;
    c.titulo = QStringLiteral("Lista Propia de Personas y Documentos Boletinados (Lista Negra)");
    c.columnas = kColumnas;
    c.encabezados = {QStringLiteral("Nombre"),        etiquetaRFC(),           QStringLiteral("Identitificación"),
                     QStringLiteral("No. Documento"), QStringLiteral("Banco"), QStringLiteral("Motivo")};
    c.indice = kIndices.first();
    c.campoClave = kNumero;
    c.primeraClave = 1;
    // The record holds only the bank's number; the Banco column of the grid is looked up by
    // matching NoBanco with NumeroBanco in tBancos.
    c.prepara = [](db::Dataset &ds) {
        db::LookupField banco;
        banco.name = QStringLiteral("Banco");
        banco.keyFields = {kBanco};
        banco.lookupTable = esquema::tabla(db::names::Main, QStringLiteral("tBancos"));
        banco.lookupKeys = {QStringLiteral("NumeroBanco")};
        banco.resultField = QStringLiteral("Banco");
        ds.addLookupField(banco);
    };
    return c;
}

// The RFC's small letters a to z in capitals; any other character as it is.
QString rfcEnMayusculas(const QString &rfc)
{
    // Only the plain letters change, so "añb1" gives "AñB1". Ident goes through toUpper in
    // antesDeGrabar instead, which also turns ñ into Ñ.
    QString r = rfc;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = c.toUpper();
    return r;
}

} // namespace

TfrmBoletin::TfrmBoletin(QWidget *parent) : VentanaCatalogo(configBoletin(), parent)
{
    setObjectName(QStringLiteral("frmBoletin"));
    // Has to be set before creaCampos, which builds the text of lbRFC from it.
    m_etiquetaRFC = etiquetaRFC();
    creaCampos();
    ponTitulos();
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmBoletin::OrdenaPorColumna);
    muestraRegistro();
    resize(760, 560);
}

void TfrmBoletin::creaCampos()
{
    const auto edita = [this](const char *nombre) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setProperty("tag", 2);
        return e;
    };
    edNombre = edita("edNombre");
    edRFC = edita("edRFC");
    edIdent = edita("edIdent");
    edNoDocto = edita("edNoDocto");
    edMotivo = edita("edMotivo");
    for (QLineEdit *e : {edNombre, edRFC, edMotivo})
        apoyo::mayusculas(e);
    cbBanco = new QComboBox(this);
    cbBanco->setObjectName(QStringLiteral("cbBanco"));
    cbBanco->setProperty("tag", 2);
    btBancos = new QPushButton(QStringLiteral("&Bancos..."), this);
    btBancos->setObjectName(QStringLiteral("btBancos"));
    btBancos->setProperty("tag", 2);
    connect(btBancos, &QPushButton::clicked, this, &TfrmBoletin::btBancosClick);
    llenaBancos();

    lbRFC = new QLabel(m_etiquetaRFC + u':', this);
    auto *banco = new QHBoxLayout;
    banco->addWidget(cbBanco, 1);
    banco->addWidget(btBancos);
    campos->addRow(QStringLiteral("Nombre:"), edNombre);
    campos->addRow(lbRFC, edRFC);
    campos->addRow(QStringLiteral("Ident:"), edIdent);
    campos->addRow(QStringLiteral("No. Docto.:"), edNoDocto);
    campos->addRow(QStringLiteral("Banco:"), banco);
    campos->addRow(QStringLiteral("Motivo:"), edMotivo);
    enlaza(edNombre, QStringLiteral("Nombre"));
    enlaza(edRFC, QStringLiteral("RFC"));
    enlaza(edIdent, QStringLiteral("Ident"));
    enlaza(edNoDocto, kDocto);
    enlaza(cbBanco, kBanco);
    enlaza(edMotivo, QStringLiteral("Motivo"));
    // This order differs from the rows on screen: the reason comes before the document number and
    // the bank, so that those two, which depend on each other, end the chain together.
    ordenEnter({edNombre, edRFC, edIdent, edMotivo, edNoDocto, cbBanco});

    // The navigator's cancel, after its four moves.
    auto *cancelar = new QToolButton(navegador);
    cancelar->setText(QStringLiteral("X"));
    cancelar->setObjectName(QStringLiteral("nbCancel"));
    btCancelar = cancelar;
    // The cast is unchecked and holds only while the base window gives its navigator a
    // QHBoxLayout.
    static_cast<QHBoxLayout *>(navegador->layout())->insertWidget(4, cancelar);
    connect(cancelar, &QToolButton::clicked, this, [this] {
        if (!editando())
            return;
        tabla().cancel();
        // The key is read after the cancel, so the grid goes to the record the table stands on
        // once the edit has been dropped.
        IrAFila(modelo().rowForKey(tabla().keyValues()));
        muestraRegistro();
    });

    btImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    btImprimir->setObjectName(QStringLiteral("btImprimir"));
    btImprimir->setProperty("tag", -1);
    static_cast<QHBoxLayout *>(navegador->layout())->addWidget(btImprimir);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmBoletin::btImprimirClick);
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btGrabar, btBorrar})
        w->setProperty("tag", 2);
}

// Rebuilds the list from the tBancos records flagged EsBanco, in BancoKey order. An entry reads
// like "(12) NAME" and carries the number as its data, which is what btBancosClick searches by. A
// database error is shown and leaves the entries added up to then.
void TfrmBoletin::llenaBancos()
{
    cbBanco->clear();
    // The blank entry carries 0, the same value antesDeGrabar takes as no bank chosen.
    cbBanco->addItem(QString(), 0);
    try {
        db::Dataset bancos(dmMain()->dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tBancos")));
        bancos.setIndex(QStringLiteral("BancoKey"));
        bancos.setFilter(db::Filter::eq(QStringLiteral("EsBanco"), true));
        bancos.open();
        for (; !bancos.eof(); bancos.next()) {
            const qint64 numero = bancos.integer(QStringLiteral("NumeroBanco"));
            cbBanco->addItem(
                u'(' + QString::number(numero) + QStringLiteral(") ") + bancos.text(QStringLiteral("Banco")), numero);
        }
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tBancos"));
    }
}

void TfrmBoletin::ponTitulos()
{
    // Starts from the plain headings each time, so the mark of the former column disappears. With
    // m_columnaOrden at 0 the first title reads "^ Nombre" and the others stay plain.
    QStringList titulos = configuracion().encabezados;
    titulos[m_columnaOrden] = QStringLiteral("^ ") + titulos[m_columnaOrden];
    modelo().setColumns(kColumnas, titulos);
}

void TfrmBoletin::OrdenaPorColumna(int columna)
{
    // Clicks on Banco and Motivo end here, since kIndices has no entry for them, and so does a
    // click on the column already in force.
    if (columna < 0 || columna >= kIndices.size() || columna == m_columnaOrden)
        return;
    // A pending edit is saved before the order changes; if the save is refused, the sort stays as
    // it was and the edit remains open.
    if (editando() && !Graba(true))
        return;
    // Taken before the index changes, because a row number means another record in the new order.
    // The key finds the same record again after the reload.
    const QVariantList clave = tabla().keyValues();
    try {
        tabla().setIndex(kIndices[columna]);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, kTabla);
        return;
    }
    // Updated only once setIndex has succeeded, so a database error leaves the mark on the column
    // still in force.
    m_columnaOrden = columna;
    ponTitulos();
    modelo().reload();
    IrAFila(modelo().rowForKey(clave));
    if (edBuscar)
        edBuscar->setFocus();
}

// Normalises RFC and Ident, then refuses the record by throwing RechazoCatalogo when only one of
// document and bank is given. Null fields are skipped so that they stay null instead of being
// written as text. Document "123" with bank 0 is refused with the focus on cbBanco; bank 12 with
// no document puts it on edNoDocto; both or neither pass.
void TfrmBoletin::antesDeGrabar(bool)
{
    db::Dataset &t = tabla();
    if (!t.isNull(QStringLiteral("RFC")))
        t.setValue(QStringLiteral("RFC"), rfcEnMayusculas(t.text(QStringLiteral("RFC"))));
    if (!t.isNull(QStringLiteral("Ident")))
        t.setValue(QStringLiteral("Ident"), t.text(QStringLiteral("Ident")).toUpper());
    const bool conDocto = !t.text(kDocto).isEmpty();
    const bool conBanco = t.integer(kBanco) != 0;
    if (conDocto && !conBanco) {
        cbBanco->setFocus();
        throw RechazoCatalogo(QStringLiteral("Debe seleccionar el Banco\ral que pertenece el Documento."));
    }
    if (conBanco && !conDocto) {
        edNoDocto->setFocus();
        throw RechazoCatalogo(QStringLiteral("Si seleccionó un Banco\rdebe escribir el No. de Documento."));
    }
}

void TfrmBoletin::despuesDeGrabar(bool)
{
    btNuevo->setFocus();
}

QString TfrmBoletin::preguntaBorrado()
{
    return QStringLiteral("¿ Esta seguro de querer borrar el Registro seleccionado ?");
}

bool TfrmBoletin::buscaTexto(const QString &texto)
{
    // A name first, then an RFC, an identification and a document number that hold the text.
    for (const QString &campo : {QStringLiteral("Nombre"), QStringLiteral("RFC"), QStringLiteral("Ident"), kDocto}) {
        std::unique_ptr<db::Dataset> fila;
        try {
            fila = primeraFila(kTabla, db::Filter::contains(campo, texto, db::CaseSensitivity::Insensitive));
        } catch (const db::DbError &e) {
            // An error ends the whole search as not found; the remaining fields are not tried.
            dmMain()->MuestraErrorBD(e, kTabla);
            return false;
        }
        // The first field with a match wins: a text held by one record's Nombre and another's RFC
        // leads to the former. The row found serves only for its NoBoletin, by which localiza
        // looks for the record in the window.
        if (fila)
            return localiza(kNumero, fila->value(kNumero));
    }
    return false;
}

void TfrmBoletin::alEncontrar()
{
    edBuscar->setFocus();
}

void TfrmBoletin::btBancosClick()
{
    TfrmCompany bancos(this);
    bancos.setWindowFlag(Qt::Window, true);
    apoyo::muestraModal(&bancos);
    // Remembered by number, because llenaBancos clears the list and positions may shift after
    // banks were edited.
    const QVariant elegido = cbBanco->currentData();
    llenaBancos();
    // findData gives -1 when the bank is no longer listed; max turns that into 0, the blank entry.
    cbBanco->setCurrentIndex(std::max(0, cbBanco->findData(elegido)));
    cbBanco->setFocus();
}

void TfrmBoletin::btImprimirClick()
{
    // The left join keeps records without a bank, whose bank name comes out null. NoBoletin
    // settles the order between equal names.
    imprimeListado(QStringLiteral("Boletin.Rpt"), QStringLiteral("Boletinados"),
                   {{QStringLiteral("Empresa"), textoEmpresa()}},
                   QStringLiteral("SELECT b.NoBoletin, b.Nombre, b.RFC, b.Ident, b.NoDocto, b.NoBanco, k.Banco, "
                                  "b.Motivo FROM tBoletin b LEFT JOIN tBancos k ON k.NumeroBanco = b.NoBanco "
                                  "ORDER BY b.Nombre, b.NoBoletin"));
}

void TfrmBoletin::showEvent(QShowEvent *event)
{
    VentanaCatalogo::showEvent(event);
    btNuevo->setFocus();
}
