#pragma once
// A disk that fills up, for the tests of what a copy leaves behind when the target runs out
// of room: the running test is started again in a private mount namespace of its own, where
// a folder is a tmpfs of a few kilobytes. Nothing is mounted outside that child process.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace discochico {

// The small folder, inside the child run; empty in the ordinary run.
inline QString Carpeta()
{
    return qEnvironmentVariable("TAVRIN_DISCO_CHICO");
}

// Runs the current test again with `carpeta` (which must exist) as a tmpfs of `kb` KB. The
// child's exit code, or -1 when this system lets no user make such a namespace.
inline int CorreTestActual(const QString &carpeta, int kb)
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filtro = QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIN_DISCO_CHICO"), carpeta);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // The mount is made by the shell inside the namespace, then the test binary replaces it.
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-rm"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
             QStringLiteral("mount -t tmpfs -o size=%1k none \"$1\" || exit 77; shift; exec \"$@\"").arg(kb),
             QStringLiteral("sh"), carpeta, QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=") + filtro});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode() == 77 ? -1 : p.exitCode();
}

} // namespace discochico
