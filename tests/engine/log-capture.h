/*
 * Collects messages of every type, not only debug ones, into a static list while an instance
 * lives, and passes none of them on. The destructor reinstalls the handler the constructor
 * replaced.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every message logged while it lives (one at a time).
class LogCapture {
public:
    LogCapture() : previous(qInstallMessageHandler(&LogCapture::handler)) { lines().clear(); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) { lines().append(msg); }
    QtMessageHandler previous;
};
