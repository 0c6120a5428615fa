#include "rdm-eventlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app-seams.h"
#include "gui-platform.h"

// People open "operations.log" by its name and search it by time and level:
// the name, the time format and the level prefixes stay as they are.

QString logLevelText(QtMsgType type, const QString& msg)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("Debug: ") + msg;
    case QtWarningMsg: return QStringLiteral("Warning: ") + msg;
    case QtCriticalMsg: return QStringLiteral("Critical: ") + msg;
    case QtFatalMsg: return QStringLiteral("Fatal: ") + msg;
    case QtInfoMsg: return QStringLiteral("Info: ") + msg;
    }
    return QString();
}

namespace {
// The log's refusal is said once a run; the handler may be called on any thread.
std::atomic<bool> logRefusalSaid{false};
} // namespace

QString operationsLogRefusal(const QString& reason)
{
    return QStringLiteral("%1 cannot be written (%2); messages go to standard error only.")
        .arg(QString::fromLatin1(kOperationsLogName), reason);
}

void RDMMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    const QString text = logLevelText(type, msg);

    // Opened per message so that every line is on disk when the handler returns.
    // A link planted under the log's name is not followed, and nothing but a
    // regular file is written (a FIFO would hold the program until read).
    QFile file;
    QString why;
    if (guiplatform::openAppendNoFollow(QString::fromLatin1(kOperationsLogName), file, &why)) {
        QTextStream out(&file);
        out << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << ' ' << text << '\n';
    } else if (!logRefusalSaid.exchange(true)) {
        const QByteArray refusal = operationsLogRefusal(why).toLocal8Bit();
        std::fprintf(stderr, "%s\n", refusal.constData());
    }

    const QByteArray local = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", local.constData());
    std::fflush(stderr);

    if (type == QtFatalMsg)
        std::abort();
}

bool shouldOpenLogAtExit(bool debugMode, int debugModeCounter)
{
    return debugMode && debugModeCounter >= 0;
}

bool openOperationsLog()
{
    const QFileInfo info(QDir::current().absoluteFilePath(QString::fromLatin1(kOperationsLogName)));
    // Only the log itself: not what a link points at, nor a FIFO that would
    // hold the application opening it.
    if (!guiplatform::isRegularFile(info.absoluteFilePath()))
        return false;
    appseams::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}
