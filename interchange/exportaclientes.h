#pragma once
// ExportaClientes: the customer files without widgets. The site's own layout of 37 columns that
// another site reads back (with the photo list and the images beside it), the supervisor's CNBV
// layout of 19 columns and the risk-based EBR layout of 45 columns, each written from its rows
// to a path. Every field is quoted by TCsv with a quote inside doubled, the texts are
// Windows-1252 and every line ends in CR LF; a header line comes first.
//
// A file is written aside and put in place only when it is whole: a character that 1252 cannot
// hold, a customer that could not be screened or a database error stop the writer and leave no
// file (an older file of the same name stays as it was). The writers throw db::DbError; the
// photo list logs it and reports the list as not created.

#include "core/db/filter.h"

#include <QDate>
#include <QString>
#include <functional>

class TdmMain;

namespace ExportaClientes {

// The customers listed: the company's but the general public, with `soloDesde` only those
// changed on or after `desde`.
struct Seleccion
{
    int empresa = 0;
    bool soloDesde = false;
    QDate desde;
};
db::Filter Filtro(const Seleccion &s);

// The CNBV and EBR scope: with `periodo` only the customers with a purchase or sale, not
// cancelled, between the dates.
struct Periodo
{
    bool periodo = false;
    QDate inicial, final;
};

enum class Formato { Propio, CNBV, EBR };

// The file's default name: "Exp_Usuarios_", "BD_Usuarios_" or "EBR_Usuarios_", the company and
// the date (`fecha` for the own layout, today for the others unless the period gives both).
QString NombreArchivo(Formato f, int empresa, const QDate &fecha, const Periodo &p = {});
// The photo list beside a file: the same name with ".fot".
QString NombreFotos(const QString &archivo);

// What a writer did. `error` is the text to show when it failed.
struct Resultado
{
    bool escrito = false;
    QString error;
    int lineas = 0;
    bool sinProveedores = false; // CNBV: providers were left out
};

// Each row's full name as the progress shows it.
using Avance = std::function<void(const QString &nombre)>;

// The messages the writers give.
QString MensajeNoCreado(bool conSugerencia);
QString MensajeListaVacia();

// The own layout of the listed customers, in key order, every lookup joined.
Resultado EscribePropio(TdmMain &dm, const QString &ruta, const Seleccion &s, const Avance &avance = {});
// The CNBV layout of the listed customers (providers left out).
Resultado EscribeCNBV(TdmMain &dm, const QString &ruta, const Seleccion &s, const Periodo &p,
                      const Avance &avance = {});
// The EBR layout: one line per row of ConsultaClte's customer statement, every company; the
// empty-list warning's text when it gives no row.
Resultado EscribeEBR(TdmMain &dm, const QString &ruta, const Periodo &p, const Avance &avance = {});

// The photo list of the listed customers and the copies of their images into `carpetaImagenes`
// (created when missing). Only images whose file opens below the pictures folder are listed.
struct ResultadoFotos
{
    bool creada = false; // false when the list could not be written
    int resultado = 0;   // 0 no image, 1 all copied, 2 a copy failed and the export stopped
};
ResultadoFotos EscribeFotos(TdmMain &dm, const QString &rutaLista, const QString &carpetaImagenes, const Seleccion &s,
                            const Avance &avance = {});

} // namespace ExportaClientes
