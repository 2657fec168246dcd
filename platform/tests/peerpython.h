#pragma once
// The start and stop of a local peer written in Python: the script prints its loopback port
// on the first line of its output and runs until its standard input is closed.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace peerpython {

// Starts `script` with `args`; the port it listens on, or 0 and the reason in `error`.
inline quint16 Arranca(QProcess &proceso, const QString &script, const QStringList &args, QString &error)
{
    // Debian's interpreter is the one that sees the python3- packages, whatever else is on PATH.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    proceso.setProcessChannelMode(QProcess::SeparateChannels);
    proceso.start(python, QStringList{script} + args);
    if (!proceso.waitForStarted(10000)) {
        error = proceso.errorString();
        return 0;
    }
    while (!proceso.canReadLine() && proceso.waitForReadyRead(15000)) {
    }
    bool ok = false;
    const quint16 puerto = proceso.readLine().trimmed().toUShort(&ok);
    if (!ok)
        error = QString::fromUtf8(proceso.readAllStandardError());
    return ok ? puerto : 0;
}

inline void Detiene(QProcess &proceso)
{
    if (proceso.state() == QProcess::NotRunning)
        return;
    proceso.closeWriteChannel();
    if (!proceso.waitForFinished(5000)) {
        proceso.kill();
        proceso.waitForFinished(2000);
    }
}

} // namespace peerpython
