#pragma once
// ExportaOperaciones: the purchases and sales of a period as the ten files the supervisor,
// partners, auditors and foreign regulators read, without widgets. The operations are gathered
// into the transfer table tEnvioInfo, one row per operation; each writer reads it in key order
// and resolves currency, group, bank, document type and geography from catalogues loaded once
// and the customer by key with a cache. The risk-based layout runs its own query.
//
// Every file is written aside and put in place only when whole: a character that Windows-1252
// cannot hold, a customer that could not be screened or a database error leave no file. The
// writers throw db::DbError; the gathering reports it as a failure.

#include <QDate>
#include <QString>
#include <functional>

class TdmMain;

namespace ExportaOperaciones {

// The layout codes, as the window's options number them.
enum Formato { Propio = 1, CNBV, Orvex, OrderExpress, GrantThornton, IRS, BoliviaDiario, BoliviaMensual, Talcen, EBR };

// Whether the layout takes the cancelled operations too.
bool ConCancelados(int formato);
// The remembered layout (LastSel of Tavrin.INI), whose codes give 3 to Order Express and 4 to
// Orvex: the code a layout is stored as (nothing for the risk-based one), and the layout a
// stored code stands for (the own layout for a code it does not know).
int CodigoRecordado(int formato);
int FormatoRecordado(int codigo);

// What the layouts take from the active company and the settings, read once per export.
struct Empresa
{
    int numero = 0;
    QString registroCC = QStringLiteral("XXXXX");
    QString claveSucursal;
    QString claveLocalidad = QStringLiteral("XXXXXXXX");
    QString nombre, nomComercial, ciudad, direccion;
    QString claveOrder = QStringLiteral("XXXX");
    QString claveSector = QStringLiteral("89");
    double limMinimo = 0; // of currency 1, for the Order Express layout
    // "MATRIZ" for company 1, else its trade name, else "SUCURSAL " and its number.
    QString sucursal() const;
};
Empresa LeeEmpresa(TdmMain &dm);

struct Periodo
{
    QDate inicial, final;
};

// The layout's default file name.
QString NombreArchivo(int formato, const Empresa &e, const Periodo &p, const QDate &hoy);
// The key of the Order Express file has not been written: its name holds a blank or a capital X.
bool FaltaClaveOrder(const QString &nombreArchivo);

// A line for the progress window.
using Avance = std::function<void(const QString &linea)>;

enum class Reunion {
    Hecha,   // the period's operations are in tEnvioInfo
    Ocupada, // tEnvioInfo could not be emptied
    Fallida, // a currency's operations could not be gathered
    Vacia    // the period has none
};
// Empties tEnvioInfo and gathers the period's operations of every listed currency into it, in
// one transaction (the cancelled ones as the layout says).
Reunion Reune(TdmMain &dm, int formato, const Periodo &p, const Avance &avance = {});

// What a writer did.
struct Resultado
{
    enum class Falla {
        Ninguna,
        Archivo,        // the file could not be created
        SinOperaciones, // the risk-based query found nothing (its empty file stays)
        Texto           // `error` says why (a character, the screening, a busy work table)
    };
    bool escrito = false;
    Falla falla = Falla::Ninguna;
    QString error;
    bool sinProveedores = false; // CNBV: operations with providers were left out
    int lineas = 0;
};
// The layout `formato` of what Reune gathered (the risk-based one of its own query) to `ruta`.
Resultado Escribe(TdmMain &dm, int formato, const QString &ruta, const Periodo &p, const Empresa &e, const QDate &hoy,
                  const Avance &avance = {});

// The messages of the export.
QString MensajeErrorArchivo();
QString MensajeSinOperaciones();
QString MensajeOcupada();
QString MensajeFallida();
QString MensajeVacia();

} // namespace ExportaOperaciones
