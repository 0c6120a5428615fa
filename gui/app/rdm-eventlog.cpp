#include "rdm-eventlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#include "app-seams.h"
#include "gui-platform.h"

// The "Debug: " prefixes, the time format and the log's name are read by tests
// and by whoever reads the log: keep them word for word.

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

void RDMMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    const QString text = logLevelText(type, msg);

    // Opened per message so that every line is on disk when the handler returns.
    // A link planted under the log's name is not followed.
    QFile file;
    if (guiplatform::openAppendNoFollow(QString::fromLatin1(kOperationsLogName), file)) {
        QTextStream out(&file);
        out << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << ' ' << text << '\n';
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
    if (!info.exists())
        return false;
    appseams::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}
