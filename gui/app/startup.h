#pragma once

#include <QPalette>

class QApplication;

// The dark palette of the whole application.
QPalette darkPalette();

// Style, palette, application style sheet, font and window icon.
void setUpApplicationLook(QApplication& app);

// Logging mode of this run, as stored: "DebugMode" and "debugModeCounter".
struct LoggingMode {
    bool debugMode = false;
    int counter = 0;
};
LoggingMode readLoggingMode();
