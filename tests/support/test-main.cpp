/*
 * Gives each test process a private temporary folder with config, runtime and work subfolders and
 * points XDG_CONFIG_HOME, XDG_RUNTIME_DIR, HOME and the working directory at them. The folder is
 * made once per process and deleted by an atexit handler.
 */
#include "test-main.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace testenv {
namespace {
QTemporaryDir*& dir()
{
    static QTemporaryDir* d = nullptr;
    return d;
}
void removeDir()
{
    delete dir();
    dir() = nullptr;
}
} // namespace

void isolateProcess()
{
    // Later calls keep the folder already made.
    if (dir())
        return;
    dir() = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/corvane-test-XXXXXX"));
    if (!dir()->isValid())
        qFatal("cannot create a private test folder");
    std::atexit(removeDir);
    const QString root = dir()->path();
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("runtime"));
    QDir(root).mkpath(QStringLiteral("work"));
    // Owner-only access, which the XDG base directory rules require of a runtime directory.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("HOME", root.toLocal8Bit());
    // A platform set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir::setCurrent(root + QStringLiteral("/work"));
}

QString privateDir() { return dir() ? dir()->path() + QStringLiteral("/work") : QString(); }

} // namespace testenv
