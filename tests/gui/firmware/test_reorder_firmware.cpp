// Reorder mode beside a running firmware utility: the test program runs as a
// copy beside a stand-in corvane-artnet that waits until the test lets it end.
// Runs under tools/rig.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "firmware-page-access.h"
#include "firmware-tab-support.h"
#include "modal-answerer.h"
#include "reorder-window.h"
#include "settings.h"
#include "standin-utility.h"
#include "test-main.h"

using namespace reorder;

namespace {

QString writeAlf(const QString& name)
{
    QByteArray bytes(1060, '\0');
    bytes[2] = char(1);
    bytes[3] = char(30);
    const QString path = QDir::current().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

const char* const firmwareControls[] = {"nicComboBox",         "refreshButton",           "firmwarePathEdit",
                                        "browseButton",        "skipVersionCheckBox",     "discoverFixturesButton",
                                        "selectAllFixturesButton", "uploadButton"};

} // namespace

class TestReorderFirmware : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leavingKeepsTheFirmwareLock();
    void childEndingKeepsReorderLocks();

private:
    QWidget* widget(const char* name) const { return window->findChild<QWidget*>(QLatin1String(name)); }
    QList<bool> firmwareControlsEnabled() const
    {
        QList<bool> enabled;
        for (const char* name : firmwareControls)
            enabled << widget(name)->isEnabled();
        return enabled;
    }
    MainWindowTestAccess access() const { return {window}; }
    DevicesPageTestAccess page() const { return {window}; }
    FirmwarePageTestAccess firmware() const { return FirmwarePageTestAccess(access().firmwarePage()); }

    MainWindow* window = nullptr;
    ModalAnswerer* answerer = nullptr;
    StandInUtility standIn;
};

void TestReorderFirmware::initTestCase()
{
    QVERIFY2(standin::besideStandIn(), "runs only as the copy beside the stand-in");
    QVERIFY(!qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TestReorderFirmware::init()
{
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    QVERIFY(standIn.install());
    QVERIFY(standIn.play(StandInPlay().waitFor(QStringLiteral("end"))));
    answerer = new ModalAnswerer;
    openFilledWindow(window, fixtures());
    if (QTest::currentTestFailed())
        return;
    page().showInfo() = false;
    window->setFilePath(writeAlf(QStringLiteral("fw.alf")));
}

void TestReorderFirmware::cleanup()
{
    delete window;
    window = nullptr;
    delete answerer;
    answerer = nullptr;
}

// Entering and leaving reorder mode while the utility runs: leaving hands the
// interface list and the firmware controls back to the tab's own lock.
void TestReorderFirmware::leavingKeepsTheFirmwareLock()
{
    QList<bool> afterLeaving;
    bool tabEnabled = false;
    StepsWhileRunning steps;
    steps.when([&] { return firmware().firmwareChildRunning(); },
               [&] {
                   page().reorderButton()->click();
                   QVERIFY(page().rearranging());
                   page().reorderButton()->click();
                   QVERIFY(!page().rearranging());
                   afterLeaving = firmwareControlsEnabled();
                   tabEnabled = access().tabBar()->isTabEnabled(1);
                   standIn.release(QStringLiteral("end"));
               });
    qobject_cast<QPushButton*>(widget("discoverFixturesButton"))->click();
    QVERIFY(steps.allDone());
    QCOMPARE(afterLeaving, QList<bool>(8, false));
    QVERIFY(tabEnabled);
    // The run's end unlocks them.
    QVERIFY(!firmware().firmwareChildRunning());
    QVERIFY(widget("nicComboBox")->isEnabled());
    QVERIFY(widget("discoverFixturesButton")->isEnabled());
}

// The utility ends while reorder mode is on: the controls reorder mode holds
// stay off until it ends.
void TestReorderFirmware::childEndingKeepsReorderLocks()
{
    StepsWhileRunning steps;
    steps.when([&] { return firmware().firmwareChildRunning(); },
               [&] {
                   page().reorderButton()->click();
                   standIn.release(QStringLiteral("end"));
               });
    qobject_cast<QPushButton*>(widget("discoverFixturesButton"))->click();
    QVERIFY(steps.allDone());
    QVERIFY(!firmware().firmwareChildRunning());
    QVERIFY(page().rearranging());
    for (const auto& [name, control] : lockedControls(window))
        QVERIFY2(!control->isEnabled(), qPrintable(name));
    QVERIFY(!access().tabBar()->isTabEnabled(1));

    page().reorderButton()->click();
    for (const char* name : {"nicComboBox", "refreshButton", "firmwarePathEdit", "browseButton",
                             "discoverFixturesButton", "rdmToggleButton", "discoverRdmButton"})
        QVERIFY2(widget(name)->isEnabled(), name);
    QVERIFY(access().tabBar()->isTabEnabled(1));
}

CORVANE_STANDIN_TEST_MAIN(TestReorderFirmware)
#include "test_reorder_firmware.moc"
