// The PC's addresses change under the running window: two addresses on the
// rig's interface (2.0.0.1 and 2.0.0.5), one of them removed inside the
// private namespace while the window runs. The firmware tab runs from the
// entry the list shows after "Refresh", and a discovery on an address that
// has left says so. Real mouse and keyboard events, the real utility beside
// the test program, simulated fixtures; in the rig only.
#include <QDir>
#include <QNetworkInterface>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QTabBar>
#include <QTableWidget>

#include "../firmware-update/utility-rig.h"
#include "log-lines.h"
#include "modal-answerer.h"
#include "settings.h"
#include "test-main.h"
#include "window-gestures.h"
#include "window-rig.h"

namespace {
const QString First = QStringLiteral("2.0.0.1");
const QString Second = QStringLiteral("2.0.0.5");
const QString Fixture = QStringLiteral("2.0.0.10");

// The interface list's entries, sorted: the platform gives its own order.
QStringList entries(const QComboBox* box)
{
    QStringList texts = windowtable::entries(box);
    texts.sort();
    return texts;
}
} // namespace

class TestMainWindowAddressesRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firmwareRunsFromTheEntryShownAfterRefresh();
    void discoveryOnAnAddressThatLeft();

private:
    // `ip addr add|del` of one of the rig's addresses on the PC's interface.
    bool changeAddress(const char* how, const QString& address);
    void clickTab(int index);

    RigClient rig;
    MainWindow* window = nullptr;
    MainWindowTestAccess a{nullptr};
    ModalAnswerer* answerer = nullptr;
    LogLines* lines = nullptr;
    QString alfPath;
    QByteArray alf;
};

bool TestMainWindowAddressesRig::changeAddress(const char* how, const QString& address)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("addr"), QString::fromLatin1(how), address + QStringLiteral("/8"),
                                    QStringLiteral("dev"), rig.pcIface()});
    return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

void TestMainWindowAddressesRig::clickTab(int index)
{
    gestures::clickTab(a.tabBar(), index);
    QCOMPARE(a.pageStack()->currentIndex(), index);
}

void TestMainWindowAddressesRig::initTestCase()
{
    REQUIRE_WINDOW_RIG(rig);
    // Removing 2.0.0.1 must leave 2.0.0.5, which the kernel holds as a
    // secondary address of the same network (this namespace's setting only).
    QFile promote(QStringLiteral("/proc/sys/net/ipv4/conf/%1/promote_secondaries").arg(rig.pcIface()));
    QVERIFY2(promote.open(QIODevice::WriteOnly) && promote.write("1\n") == 2, qPrintable(promote.errorString()));
    promote.close();
    QVERIFY2(QFileInfo(QDir(QCoreApplication::applicationDirPath()).filePath("corvane-artnet")).isExecutable(),
             "the utility is not built beside the test program");
    AlfSpec spec;
    spec.version = 0x011E; // 1.3.0
    spec.oemTable = {0x1234};
    spec.data = patternData(2000);
    alf = makeAlf(spec);
    alfPath = QDir::current().filePath(QStringLiteral("spot-1.3.0.alf"));
    QVERIFY(writeFile(alfPath, alf));
}

void TestMainWindowAddressesRig::init()
{
    // Both addresses as the rig made them, in its order, whatever an earlier test removed.
    for (const QString& address : {Second, First}) {
        if (QNetworkInterface::allAddresses().contains(QHostAddress(address)))
            QVERIFY(changeAddress("del", address));
    }
    QVERIFY(changeAddress("add", First));
    QVERIFY(changeAddress("add", Second));
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    QVERIFY2(loadFixtures(rig, {simFixture(Fixture, QStringLiteral("1.0.0"))}), qPrintable(rig.lastError()));
    answerer = new ModalAnswerer;
    windowtable::openWindow(window);
    if (QTest::currentTestFailed())
        return;
    a = MainWindowTestAccess{window};
    QVERIFY(gestures::activate(window));
    QCOMPARE(entries(a.nics()), (QStringList{"127.0.0.1", First, Second}));
    QCOMPARE(a.nics()->currentText(), First);
    QCOMPARE(windowrig::cachedIps(a.cache().value(First)), QStringList{Fixture});
    lines = new LogLines;
    answerer->clear();
}

void TestMainWindowAddressesRig::cleanup()
{
    delete lines;
    lines = nullptr;
    delete window;
    window = nullptr;
    delete answerer;
    answerer = nullptr;
}

// The address changed from 2.0.0.1 to 2.0.0.5 and "Refresh" shows 2.0.0.5
// alone: detection and upload send from it.
void TestMainWindowAddressesRig::firmwareRunsFromTheEntryShownAfterRefresh()
{
    window->setFilePath(alfPath);
    QVERIFY(changeAddress("del", First));
    gestures::clickButton(a.refreshButton());
    QCOMPARE(entries(a.nics()), (QStringList{"127.0.0.1", Second}));
    QCOMPARE(a.nics()->currentText(), Second);

    clickTab(1);
    rig.clearJournal();
    auto* discover = window->findChild<QPushButton*>(QStringLiteral("discoverFixturesButton"));
    gestures::clickButton(discover); // returns once the run has ended
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(answerer->seen().isEmpty());
    const QStringList runs = LogLines::matching(QStringLiteral("Running process:"));
    QCOMPARE(runs.size(), 1);
    QVERIFY2(runs.first().contains(QStringLiteral("\"") + Second + QStringLiteral("\"")), qPrintable(runs.first()));
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("firmwareTable"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 1)->text(), Fixture);
    const QList<QJsonObject> polls = journalEntries(rig.journal(), "in", "ArtPoll");
    QVERIFY(!polls.isEmpty());
    for (const QJsonObject& poll : polls)
        QVERIFY2(poll.value("src").toString().startsWith(Second + QLatin1Char(':')),
                 qPrintable(poll.value("src").toString()));

    // The upload, too.
    gestures::clickButton(window->findChild<QPushButton*>(QStringLiteral("selectAllFixturesButton")));
    gestures::clickButton(window->findChild<QPushButton*>(QStringLiteral("uploadButton")));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(answerer->seen().isEmpty());
    const QStringList uploads = LogLines::matching(QStringLiteral("Running process:"));
    QCOMPARE(uploads.size(), 2);
    QVERIFY2(uploads.last().contains(QStringLiteral("\"") + Second + QStringLiteral("\"")), qPrintable(uploads.last()));
    QCOMPARE(qobject_cast<QProgressBar*>(table->cellWidget(0, 3))->format(), QStringLiteral("Upload Successful"));
    QCOMPARE(rig.firmware(Fixture), alf);
}

// 2.0.0.5 picked in the list, then removed from the machine: "Discover RDM
// Devices" ends with a box that names it and suggests "Refresh", and the entry
// is not taken for a network without fixtures.
void TestMainWindowAddressesRig::discoveryOnAnAddressThatLeft()
{
    gestures::pickInPopup(a.nics(), a.nics()->findText(Second), false);
    QCOMPARE(a.nics()->currentText(), Second);
    QVERIFY(changeAddress("del", Second));

    answerer->answer(QMessageBox::Ok);
    gestures::clickButton(a.discoverRdmButton());
    QTRY_COMPARE(answerer->seen().size(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    const ModalAnswerer::Seen box = answerer->seen().first();
    QCOMPARE(box.title, QStringLiteral("Error"));
    QVERIFY2(box.text.contains(Second) && box.text.contains(QStringLiteral("\"Refresh\"")), qPrintable(box.text));
    QVERIFY(!a.discoveryRunning());
    QCOMPARE(a.discoverRdmButton()->text(), QStringLiteral("Discover RDM Devices"));
    QVERIFY(!a.cache().contains(Second));
    DevicesPageTestAccess dp(window);
    QCOMPARE(dp.table()->rowCount(), 0);

    // As the box suggests: "Refresh", and the address that is left discovers.
    gestures::clickButton(a.refreshButton());
    QCOMPARE(entries(a.nics()), (QStringList{"127.0.0.1", First}));
    QCOMPARE(a.nics()->currentText(), First);
    gestures::clickButton(a.discoverRdmButton());
    QVERIFY(windowrig::waitIdle(a));
    QCOMPARE(windowrig::deviceRows(dp.table()), 1);
    // (A discovery that quick may warn of interference; it says nothing of the address.)
    for (qsizetype i = 1; i < answerer->seen().size(); ++i)
        QCOMPARE(answerer->seen().at(i).title, QStringLiteral("Network Interference"));
}

CORVANE_TEST_MAIN(TestMainWindowAddressesRig)
#include "test_mainwindow_addresses_rig.moc"
