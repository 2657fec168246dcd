#pragma once
// ArchivosOrdenes: the order files the transfer companies send the house (Ria Envía, Intermex
// as receipts and as ASCII, Order Express, US Money Express) read into the rows the order
// import stages. Each reader takes the file's bytes, decodes them from Windows-1252 before
// anything is counted, and gives the rows and how many it left out for an amount of 0; it
// touches no table and shows nothing, so the import decides what a refusal or the company of
// an agency identifier means.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace ArchivosOrdenes {

// One staged order, as tTempOrd keeps it.
struct Renglon
{
    QString company;
    QString codigo;
    QDate fecha;
    QString divisa;
    double cantidad = 0;
    QString nombre, apellidoPaterno, apellidoMaterno;
    QString remitente;
    QString cdOrigen, cdDestino;
    QString observaciones;
    QString tel;
    QString idSecuencia, idOrdenPago;
};

struct Lectura
{
    QList<Renglon> renglones;
    int omitidos = 0; // rows whose amount was 0 or not a number
    // The delimited files name their company by the agency identifier of the first line's field
    // 0; the import looks it up and sets the rows' company.
    QString agencia;
    // Why the file was not read (its first line lacks fields or the agency); empty when it was.
    QString rechazo;
};

// `hoy` is the date of the rows whose file gives none or an invalid one.
Lectura LeeRiaEnvia(const QByteArray &archivo, const QDate &hoy);
Lectura LeeIntermexAscii(const QByteArray &archivo, const QDate &hoy);
Lectura LeeIntermexRecibo(const QByteArray &archivo, const QDate &hoy);
Lectura LeeOrderExpress(const QByteArray &archivo, const QDate &hoy);
Lectura LeeUSMoneyExpress(const QByteArray &archivo, const QDate &hoy);

// The refusal of an agency identifier that no company has.
QString TextoAgenciaDesconocida(const QString &identificador);
// What Order Express tells of the rows it left out ("1 registro no fué incluido...").
QString TextoOmitidos(int omitidos);

// TfrmImpOrds.SeparaNombre: a full name cut at every blank (two blanks make an empty word) into
// first name and surnames, names first or surnames first.
struct Nombre
{
    QString nombre, paterno, materno;
};
Nombre SeparaNombre(const QString &completo, bool nombresPrimero);

} // namespace ArchivosOrdenes
