#pragma once

// A test program run again as a child tells its parent what it saw as lines
// on its standard output.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

// In the child: one line, out at once, so that none is lost when the child ends abruptly.
inline void printLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// In the parent: the lines the child printed, empty ones left out.
inline QStringList printedLines(QProcess& child)
{
    return QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}
