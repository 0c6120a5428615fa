/*
 * Records Qt debug messages in one list shared by every instance while an instance is alive. The
 * constructor empties the list, sets the keep flag and installs handler; the destructor puts back
 * the handler it replaced. The list, the flag and the replaced handler live in function-local
 * statics, so the static handler can reach them. Messages of any other type go on to the replaced
 * handler.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the debug lines written while it lives. With `keep` false the lines
// are swallowed, for tests that push many datagrams through the engine.
class DebugLines {
public:
    explicit DebugLines(bool keep = true)
    {
        lines().clear();
        keeping() = keep;
        previous() = qInstallMessageHandler(&DebugLines::handler);
    }
    ~DebugLines() { qInstallMessageHandler(previous()); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    void clear() { lines().clear(); }
    bool has(const QString& line) const { return lines().contains(line); }
    int count(const QString& line) const { return int(lines().count(line)); }
    bool hasPrefix(const QString& prefix) const
    {
        for (const QString& l : lines())
            if (l.startsWith(prefix))
                return true;
        return false;
    }
    int countPrefix(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : lines())
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    static bool& keeping()
    {
        static bool k = true;
        return k;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
    {
        // Warnings and worse are never collected. With no earlier handler installed, they are
        // dropped here.
        if (type != QtDebugMsg) {
            if (previous())
                previous()(type, context, msg);
            return;
        }
        if (keeping())
            lines().append(msg);
        // Set CORVANE_TEST_ECHO_LOG to see the lines while a test runs.
        static const bool echo = qEnvironmentVariableIsSet("CORVANE_TEST_ECHO_LOG");
        // echo is read once, at the first debug message, so setting the variable later has no
        // effect. Without echo, a kept line appears nowhere but in the list.
        if (echo && previous())
            previous()(type, context, msg);
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
};
