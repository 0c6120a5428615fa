#pragma once

#include <QString>
#include <QtGlobal>

// Name of the operations log, relative to the working directory.
inline const char* const kOperationsLogName = "operations.log";

// Message handler of logging mode: appends each message to "operations.log"
// with its time, and writes it without the time to standard error.
void RDMMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg);

// The line said once on standard error when the log cannot be written.
QString operationsLogRefusal(const QString& reason);

// "Debug: %1" and its siblings, with the message put in unexpanded.
QString logLevelText(QtMsgType type, const QString& msg);

// Whether a run should open its log at exit: logging mode was on at start and
// the stored counter is not negative.
bool shouldOpenLogAtExit(bool debugMode, int debugModeCounter);

// Opens the log with the desktop's application, by its absolute path, and only
// when it exists as a regular file. Returns whether anything was asked to open it.
bool openOperationsLog();
