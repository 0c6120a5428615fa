#pragma once

// The real window beside the stand-in utility, for the tests of the RDM tab
// while the firmware tab's child runs: the test program runs as a copy beside
// the stand-in. A test class derives from StandInWindowTest, opens the window
// in init() and closes it in cleanup().
#include <QGuiApplication>
#include <QSettings>
#include <QtTest>

#include <optional>

#include "devices-page-access.h"
#include "firmware-page-access.h"
#include "firmware-tab-support.h"
#include "main-window-access.h"
#include "modal-answerer.h"
#include "settings.h"
#include "standin-utility.h"
#include "window-table.h"

class StandInWindowTest : public QObject {
protected:
    // For initTestCase.
    void requireStandIn()
    {
        QVERIFY2(standin::besideStandIn(), "runs only as the copy beside the stand-in");
        QVERIFY(!qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL"));
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    // From cleared settings, with the stand-in in place (playing `play` when
    // given): the window with `devices` in its table and a firmware file
    // chosen, reorder mode's information box switched off. Callers check
    // QTest::currentTestFailed() afterwards.
    void openStandInWindow(const QList<DeviceInfo>& devices, const std::optional<StandInPlay>& play = std::nullopt)
    {
        QSettings(settingsOrganisation(), settingsApplication()).clear();
        QVERIFY(standIn.install());
        if (play)
            QVERIFY(standIn.play(*play));
        answerer = new ModalAnswerer;
        windowtable::openFilledWindow(window, devices);
        if (QTest::currentTestFailed())
            return;
        page().showInfo() = false;
        window->setFilePath(writeAlf(QStringLiteral("fw.alf"), 1, 30));
    }

    void closeStandInWindow()
    {
        delete window;
        window = nullptr;
        delete answerer;
        answerer = nullptr;
    }

    MainWindowTestAccess access() const { return {window}; }
    DevicesPageTestAccess page() const { return {window}; }
    FirmwarePageTestAccess firmware() const { return FirmwarePageTestAccess(access().firmwarePage()); }

    MainWindow* window = nullptr;
    ModalAnswerer* answerer = nullptr;
    StandInUtility standIn;
};
