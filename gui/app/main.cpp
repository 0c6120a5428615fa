/*
 * Starts the window program: registers the device meta types, installs the log message handler in
 * debug mode, sets the look, shows the window with an optional file path from the first argument,
 * and runs the event loop.
 */
#include <QApplication>
#include <QString>

#include "main-window.h"
#include "device-info.h"
#include "rdm-eventlog.h"
#include "startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    registerDeviceInfoMetaTypes();

    const LoggingMode mode = readLoggingMode();
    bool openLogAtExit = false;
    if (mode.debugMode) {
        qInstallMessageHandler(RDMMessageHandler);
        openLogAtExit = shouldOpenLogAtExit(mode.debugMode, mode.counter);
    }

    setUpApplicationLook(app);

    int result = 0;
    {
        // The window lives in this scope until the log has been opened, and is destroyed before
        // main returns.
        MainWindow window;
        if (argc > 1)
            window.setFilePath(QString::fromUtf8(argv[1]));
        window.show();
        window.raise();
        window.activateWindow();
        result = app.exec();

        if (openLogAtExit)
            openOperationsLog();
    }
    return result;
}
