#pragma once
// ReportLayout stands in for a Crystal Reports template: one XML file per template name, in
// the folder of the program's reports, read by the engine each time a report runs so that an
// installer's edit counts at once. The file keeps the template's own name ("RECIB100.RPT",
// "Divisas.Rpt") and holds XML; a name that differs only in letter case is found too.
//
// The format, by example (every length in millimetres, with a decimal point):
//
//   <reporte titulo="Catálogo de Divisas">
//     <pagina tamano="carta" orientacion="vertical" margenes="10 12 10 12"/>
//         tamano: carta, mediacarta, oficio, legal, a4, a5; or ancho="215.9" alto="139.7".
//         margenes: one number for all four, or left top right bottom.
//     <fuente familia="DejaVu Sans" puntos="9"/>              default font of every item
//     <parametro nombre="Empresa" tipo="texto" omision=""/>
//         a named value the program passes (the old templates' formulas): tipo texto, numero,
//         entero, fecha, booleano or imagen; without omision the program must pass it.
//     <titulo alto="20">...</titulo>                           once, at the top of page 1
//     <encabezadoPagina alto="8">...</encabezadoPagina>        every page
//     <grupo campo="ClaveGrupo" nuevaPagina="no" repetirEncabezado="si">
//         rows come ordered by the program; a change of the field's value starts a new group.
//         Groups nest in the order written, the first the outermost.
//       <encabezado alto="7">...</encabezado>
//       <pie alto="7">...</pie>
//     </grupo>
//     <detalle alto="5">...</detalle>                          once per row
//     <piePagina alto="8">...</piePagina>                      at the bottom of every page
//     <resumen alto="10">...</resumen>                         once, after the last row
//   </reporte>
//
// A band may carry saltoDespues="si" (the next band starts a new page) and display conditions
// siCampo="Cancelado" / siValor="!IncCajero" (the band, or an item, shows only when the field
// or named value is true; "!" negates it). A band that does not fit on the page starts a new one.
//
// Items, placed at x y with ancho alto inside their band:
//   <texto>literal text</texto>                                 surrounding blanks dropped
//   <campo nombre="Cantidad" formato="#,###,##0.00"/>          a field of the row
//   <valor nombre="CantLetra"/>                                 a named value
//   <total funcion="suma" campo="Cantidad" formato="..."/>      suma, cuenta, promedio, minimo,
//         maximo over the rows of the band's group (in a group's bands; in the detail band the
//         innermost group) or of the whole report (every other band); ambito="reporte" or
//         grupo="ClaveGrupo" picks another; cuenta without campo counts rows. acumulado is the
//         running sum: from the first row of its group (or of the report) up to the row printed.
//   <compuesto separador=" "><campo nombre="Nombre"/><campo nombre="ApellidoPaterno"/></compuesto>
//         parts (texto, campo, valor) joined, empty parts and their separators left out; a part
//         may carry its own separador, formato and conditions.
//   <numeroPagina formato="Página {pagina} de {paginas}"/>
//   <fechaImpresion formato="dd/MM/yyyy HH:mm"/>
//   <linea x1="0" y1="0" x2="190" y2="0" grosor="0.3"/>
//   <caja grosor="0.2" color="#000000" relleno="#eeeeee"/>
//   <imagen archivo="logo.png"/> (beside the layout), campo="Foto" (a picture stored in the row)
//         or valor="Logo" (a named value holding a picture or its file); escala="proporcional"
//         (the default) or "estirar".
//   <codigo tipo="qr" campo="..."/>, tipo="code39" (conTexto="si" prints the text below); the data
//         from campo, valor or texto.
// Text items take familia, puntos, negrita, cursiva, subrayado, color, alinea (izquierda,
// centro, derecha), vertical (arriba, centro, abajo) and ajuste="si" (wrap into the box).
// Booleans are written "si" or "no". Formats: platform/reportes/formatos.h. An unknown element
// or attribute is an error, so that a typing slip in a layout is reported rather than silently
// printing nothing.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace reportes {

// Shown only when the field or named value is true (or false, when negated).
struct Condicion
{
    QString campo;
    bool negarCampo = false;
    QString valor;
    bool negarValor = false;

    bool vacia() const { return campo.isEmpty() && valor.isEmpty(); }
};

enum class TipoElemento {
    Texto,
    Campo,
    Valor,
    Total,
    Compuesto,
    NumeroPagina,
    FechaImpresion,
    Linea,
    Caja,
    Imagen,
    Codigo
};
enum class FuncionTotal { Suma, Cuenta, Promedio, Minimo, Maximo, Acumulado };
enum class TipoCodigo { QR, Code39 };

struct Parte
{
    TipoElemento tipo = TipoElemento::Texto; // Texto, Campo or Valor
    QString texto;                           // the literal, or the field / value name
    QString formato;
    std::optional<QString> separador; // the compuesto's when not given
    Condicion condicion;
};

struct Elemento
{
    TipoElemento tipo = TipoElemento::Texto;
    int linea = 0; // in the layout file, for messages
    QRectF rect;   // mm, relative to the band's top-left corner
    Condicion condicion;

    // Text items
    QString texto;   // literal text; field, value or total field name; page-number template
    QString formato; // number or date format
    QFont fuente;
    QColor color = Qt::black;
    Qt::Alignment alineacion = Qt::AlignLeft | Qt::AlignVCenter;
    bool ajuste = false;

    // Totals
    FuncionTotal funcion = FuncionTotal::Suma;
    bool ambitoReporte = false; // over the whole report
    int nivelGrupo = -1;        // over this group level (-1: the band's own)

    // Composite text
    QString separador;
    QList<Parte> partes;

    // Lines and boxes
    QPointF p1, p2; // line ends, mm
    double grosor = 0.2;
    QColor relleno; // invalid: no fill

    // Pictures and codes: exactly one source
    QString archivo; // picture file, absolute or beside the layout
    QString campo;
    QString valor;
    bool estirar = false;
    TipoCodigo codigo = TipoCodigo::QR;
    bool conTexto = false;
};

enum class TipoBanda { Titulo, EncabezadoPagina, EncabezadoGrupo, Detalle, PieGrupo, PiePagina, Resumen };

struct Banda
{
    TipoBanda tipo = TipoBanda::Detalle;
    double alto = 0; // mm
    bool saltoDespues = false;
    Condicion condicion;
    QList<Elemento> elementos;
};

struct Grupo
{
    QString campo;
    bool nuevaPagina = false;
    bool repetirEncabezado = false;
    std::optional<Banda> encabezado;
    std::optional<Banda> pie;
};

enum class TipoParametro { Texto, Numero, Entero, Fecha, Booleano, Imagen };

struct Parametro
{
    QString nombre;
    TipoParametro tipo = TipoParametro::Texto;
    std::optional<QVariant> omision;
};

struct ReportLayout
{
    QString nombre;  // the template name: the file's name
    QString archivo; // the file's full path
    QString titulo;

    QPageSize tamano = QPageSize(QPageSize::Letter);
    QPageLayout::Orientation orientacion = QPageLayout::Portrait;
    double margenIzq = 10, margenSup = 10, margenDer = 10, margenInf = 10;

    QList<Parametro> parametros;
    std::optional<Banda> bandaTitulo;
    std::optional<Banda> encabezadoPagina;
    QList<Grupo> grupos;
    std::optional<Banda> detalle;
    std::optional<Banda> piePagina;
    std::optional<Banda> resumen;

    // The page as it is printed (orientation applied), mm.
    QSizeF tamanoMm() const;
    // Every field name the layout reads (items, conditions, groups, totals), each once.
    QStringList camposUsados() const;
    const Parametro *parametro(const QString &nombre) const;

    // Reads the layout file `ruta`. Nothing, and a Spanish reason in `error` (with the line),
    // when the file cannot be read or is not a valid layout.
    static std::optional<ReportLayout> lee(const QString &ruta, QString *error);
    // The same from XML text; `ruta` names the file for pictures and messages.
    static std::optional<ReportLayout> analiza(const QByteArray &xml, const QString &ruta, QString *error);
};

QString nombreTipo(TipoParametro tipo);

} // namespace reportes
