#include "main-window.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSettings>

#include "app-seams.h"
#include "firmware-page.h"
#include "settings.h"

// Logging mode belongs to a whole run: store the new mode, start a fresh copy
// of the program with the same arguments, and end this one.
void MainWindow::onDebugButtonClicked()
{
    // Switching restarts the program, which must not end an upload halfway.
    if (firmwarePage->refuseClose())
        return;
    QSettings settings(settingsOrganisation(), settingsApplication());
    const bool debugMode = settings.value(settingskeys::debugMode(), false).toBool();

    if (debugMode) {
        const auto answer = QMessageBox::warning(
            this, QStringLiteral("Disable Logging Mode"),
            QStringLiteral("Logging mode will be disabled. The log file will open in your default text editor."),
            QMessageBox::Close);
        if (answer != QMessageBox::Close)
            return;
        settings.setValue(settingskeys::debugMode(), false);
    } else {
        const auto answer = QMessageBox::warning(
            this, QStringLiteral("Enable Logging Mode"),
            QStringLiteral("Warning: After the program is closed, the debug log will be printed out and the "
                           "program will run slower, with some devices not discovered.\n\n"
                           "Do you want to enable logging mode?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        settings.setValue(settingskeys::debugMode(), true);
    }
    settings.sync();

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!appseams::startDetached(QCoreApplication::applicationFilePath(), arguments, QDir::currentPath())) {
        // The new mode is stored and applies at the next start; keep this run
        // rather than leave the user with nothing.
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("The program could not be restarted. The new logging mode "
                                            "applies the next time it is started."));
        return;
    }
    // Quitting closes the window first: its close returns located fixtures to normal.
    QCoreApplication::quit();
}
