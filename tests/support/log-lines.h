#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// The debug lines the program writes while one of these lives. The lines
// start empty with each one and stay readable after it is gone, until the
// next one starts. Other messages (warnings) go on to the handler that was in
// place, and so does every line when CORVANE_TEST_ECHO_LOG is set. One made
// while another lives takes the lines until it goes.
class LogLines {
public:
    // Swallow: the lines are dropped, for tests that push many datagrams
    // through the engine and read none.
    enum Keeping { Keep, Swallow };

    explicit LogLines(Keeping keeping = Keep);
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    static QStringList& lines();
    static void clear() { lines().clear(); }
    static bool has(const QString& line) { return lines().contains(line); }
    static int count(const QString& line) { return int(lines().count(line)); }
    static bool hasPrefix(const QString& prefix) { return countPrefix(prefix) > 0; }
    static int countPrefix(const QString& prefix);
    // The lines that begin with `prefix`, in order.
    static QStringList matching(const QString& prefix);

    // Called with each line as it is written, kept or not: for a test that
    // must look at the window at that very moment.
    std::function<void(const QString&)> onLine;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    Keeping keeping;
    QtMessageHandler installedOver; // what this one replaced, put back when it goes
    QtMessageHandler passOn;        // where other messages go
    LogLines* outer;
};
