#pragma once
// A delimited file of the exports, written aside and put in place only when whole: a line of
// fields at a time through TCsv, in Windows-1252 with CR LF. A character that 1252 cannot hold
// throws Codec1252Error; the caller then discards the file, so an older one of the name stays.

#include "common/codec1252.h"
#include "common/csv.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

class ArchivoCsv
{
public:
    explicit ArchivoCsv(const QString &ruta, char comilla = '"', char delimitador = ',') : m_archivo(ruta)
    {
        m_csv.PonSeparadores(comilla, delimitador);
    }
    bool abre()
    {
        return QDir().mkpath(QFileInfo(m_archivo.fileName()).absolutePath()) && m_archivo.open(QIODevice::WriteOnly);
    }
    void linea(const QStringList &campos)
    {
        m_csv.Limpia();
        for (const QString &c : campos)
            m_csv.AgregaCampo(codec1252::codifica(c));
        m_archivo.write(m_csv.DameLinea() + "\r\n");
        ++m_lineas;
    }
    bool cierra() { return m_archivo.commit(); }
    void descarta() { m_archivo.cancelWriting(); }
    int lineas() const { return m_lineas; }

private:
    QSaveFile m_archivo;
    TCsv m_csv;
    int m_lineas = 0;
};
