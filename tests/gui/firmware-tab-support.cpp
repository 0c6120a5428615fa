/*
 * Captures debug-level messages while a DebugLines object lives. Its constructor empties a shared
 * list and installs a handler that appends each debug message's text to it and passes every other
 * message to the handler it replaced. Its destructor puts that handler back and empties the list
 * again.
 */
#include "firmware-tab-support.h"

namespace {
QStringList& collected()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler& previousHandler()
{
    static QtMessageHandler h = nullptr;
    return h;
}
void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg)
        collected().append(message);
    else if (previousHandler())
        previousHandler()(type, context, message);
}
} // namespace

DebugLines::DebugLines()
{
    collected().clear();
    m_previous = qInstallMessageHandler(collect);
    previousHandler() = m_previous;
}

DebugLines::~DebugLines()
{
    qInstallMessageHandler(m_previous);
    collected().clear();
}

QStringList DebugLines::lines() const { return collected(); }

// Counts the collected lines that begin with `start`; an empty `start` matches every line.
int DebugLines::count(const QString& start) const
{
    int n = 0;
    for (const QString& line : collected())
        if (line.startsWith(start))
            ++n;
    return n;
}
