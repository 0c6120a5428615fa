/*
 * Catches debug messages by installing a process-wide Qt message handler for as long as each
 * LogLines lives; a static pointer names the innermost capture, and one static list holds the
 * lines of all of them. The constructor stacks a new capture over the current one and empties the
 * list; the destructor puts back the handler and capture it replaced, so captures must end in the
 * reverse order they began.
 */
#include "log-lines.h"

namespace {
LogLines*& current()
{
    static LogLines* capture = nullptr;
    return capture;
}
} // namespace

LogLines::LogLines(Keeping keeping)
    : keeping(keeping), installedOver(qInstallMessageHandler(&LogLines::handler)), outer(current())
{
    // Inside another one, pass on to where that one passes on, not to itself.
    passOn = outer ? outer->passOn : installedOver;
    current() = this;
    // Clearing here empties the lines an enclosing capture had gathered too.
    lines().clear();
}

LogLines::~LogLines()
{
    qInstallMessageHandler(installedOver);
    current() = outer;
}

QStringList& LogLines::lines()
{
    // Static, so the lines stay readable after the capture that gathered them is destroyed.
    static QStringList collected;
    return collected;
}

int LogLines::countPrefix(const QString& prefix)
{
    return int(matching(prefix).size());
}

QStringList LogLines::matching(const QString& prefix)
{
    QStringList out;
    for (const QString& line : lines()) {
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

void LogLines::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogLines* capture = current();
    if (!capture)
        return;
    // Non-debug messages ignore Swallow and onLine and only go on.
    if (type != QtDebugMsg) {
        if (capture->passOn)
            capture->passOn(type, context, message);
        return;
    }
    if (capture->keeping == Keep)
        lines().append(message);
    if (capture->onLine)
        capture->onLine(message);
    // Set CORVANE_TEST_ECHO_LOG to see the lines while a test runs.
    static const bool echo = qEnvironmentVariableIsSet("CORVANE_TEST_ECHO_LOG");
    if (echo && capture->passOn)
        capture->passOn(type, context, message);
}
