// The firmware tab of the real window with the real utility beside it (the
// build folder holds both), against the simulated fixtures of tools/rig.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "../firmware-update/utility-rig.h"
#include "main-window-access.h"
#include "main-window.h"
#include "modal-answerer.h"
#include "settings.h"
#include "test-main.h"
#include "window-gestures.h"

namespace {
// 2000 words of data: five blocks.
constexpr int kWords = 2000;
constexpr int kBlocks = 5;

// Calls `atShow` when a message box appears, before anyone can answer it.
class BoxWatch : public QObject {
public:
    explicit BoxWatch(std::function<void()> atShow) : m_atShow(std::move(atShow)) { qApp->installEventFilter(this); }
    ~BoxWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched))
            m_atShow();
        return false;
    }

private:
    std::function<void()> m_atShow;
};
} // namespace

class TestFirmwareTabRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void detectAndUpload();
    void lastBlockFails();
    void rdmTabBetweenDetectionAndUpload();
    void rdmAsBeforeAfterARunWatchedFromTheRdmTab_data();
    void rdmAsBeforeAfterARunWatchedFromTheRdmTab();
    void detectionWithABadFile_data();
    void detectionWithABadFile();
    void detectionWithoutFixtures_data();
    void detectionWithoutFixtures();

private:
    QTableWidget* table() const { return m_window->findChild<QTableWidget*>(QStringLiteral("firmwareTable")); }
    QPushButton* button(const char* name) const { return m_window->findChild<QPushButton*>(QLatin1String(name)); }
    QProgressBar* bar(int row) const { return qobject_cast<QProgressBar*>(table()->cellWidget(row, 3)); }
    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 0; r < table()->rowCount(); ++r)
            texts << table()->item(r, c)->text();
        return texts;
    }
    void detect();
    void uploadAll();
    void clickTab(int index);

    RigClient m_rig;
    MainWindow* m_window = nullptr;
    ModalAnswerer* m_answerer = nullptr;
    QString m_path;
    QByteArray m_file;
};

void TestFirmwareTabRig::initTestCase()
{
    REQUIRE_RIG(m_rig);
    QVERIFY2(QFileInfo(QDir(QCoreApplication::applicationDirPath()).filePath("corvane-artnet")).isExecutable(),
             "the utility is not built beside the test program");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AlfSpec spec;
    spec.version = 0x011E; // 1.3.0
    spec.oemTable = {0x1234};
    spec.data = patternData(kWords);
    m_file = makeAlf(spec);
    m_path = QDir::current().filePath(QStringLiteral("spot-1.3.0.alf"));
    QVERIFY(writeFile(m_path, m_file));
}

void TestFirmwareTabRig::init()
{
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    QVERIFY2(loadFixtures(m_rig, {simFixture("2.0.0.10", "1.0.0"), simFixture("2.0.0.11", "1.2.3"),
                                  simFixture("2.0.0.12", "1.0.0", 0x4321)}),
             qPrintable(m_rig.lastError()));
    m_answerer = new ModalAnswerer;
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto* nic = m_window->findChild<QComboBox*>(QStringLiteral("nicComboBox"));
    if (nic->findText(m_rig.pcIp()) < 0)
        nic->addItem(m_rig.pcIp());
    nic->setCurrentIndex(nic->findText(m_rig.pcIp()));
    m_window->findChild<QTabBar*>(QStringLiteral("tabBar"))->setCurrentIndex(1);
    m_window->findChild<QStackedWidget*>(QStringLiteral("pageStack"))->setCurrentIndex(1);
    m_window->setFilePath(m_path);
}

void TestFirmwareTabRig::cleanup()
{
    delete m_window;
    m_window = nullptr;
    delete m_answerer;
    m_answerer = nullptr;
    m_rig.clearFaults();
}

void TestFirmwareTabRig::detect()
{
    button("discoverFixturesButton")->click();
    QVERIFY(button("discoverFixturesButton")->isEnabled());
}

void TestFirmwareTabRig::clickTab(int index)
{
    gestures::clickTab(m_window->findChild<QTabBar*>(QStringLiteral("tabBar")), index);
}

void TestFirmwareTabRig::uploadAll()
{
    button("selectAllFixturesButton")->click();
    QVERIFY(button("uploadButton")->isEnabled());
    button("uploadButton")->click();
    QCOMPARE(button("uploadButton")->text(), QStringLiteral("Upload to Fixtures"));
}

// Three fixtures, of which the third is another type: two rows, two uploads,
// and the fixtures then run the file's version.
void TestFirmwareTabRig::detectAndUpload()
{
    detect();
    QCOMPARE(column(1), (QStringList{"2.0.0.10", "2.0.0.11"}));
    QCOMPARE(column(0), (QStringList{"Corvane Spot at 2.0.0.10", "Corvane Spot at 2.0.0.11"}));
    QCOMPARE(column(2), (QStringList{"1.0.0", "1.2.3"}));

    uploadAll();
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(bar(row)->format(), QStringLiteral("Upload Successful"));
        QCOMPARE(bar(row)->maximum(), kBlocks);
        QCOMPARE(bar(row)->value(), kBlocks);
    }
    QCOMPARE(column(2), (QStringList{"1.3.0", "1.3.0"}));
    QVERIFY(m_answerer->seen().isEmpty());
    for (const QString ip : {"2.0.0.10", "2.0.0.11"}) {
        QCOMPARE(m_rig.firmware(ip), m_file);
        QCOMPARE(m_rig.fixture(ip).value("firmware").toString(), QStringLiteral("1.3.0"));
    }
    QCOMPARE(m_rig.fixture("2.0.0.12").value("firmwareBytes").toInt(), 0);

    // A new detection hears the new version from the fixtures themselves.
    detect();
    QCOMPARE(column(1), (QStringList{"2.0.0.10", "2.0.0.11"}));
    QCOMPARE(column(2), (QStringList{"1.3.0", "1.3.0"}));
}

// The fixture refuses the last block, where the bar already stands at its
// maximum: the run's end marks it failed and the warning selects its row.
void TestFirmwareTabRig::lastBlockFails()
{
    QVERIFY(m_rig.setFault("2.0.0.10", QJsonObject{{"reply", "ArtFirmwareReply"}, {"failUpload", true}}));
    detect();
    QCOMPARE(column(1), (QStringList{"2.0.0.10", "2.0.0.11"}));
    m_answerer->answer(QMessageBox::Ok);
    uploadAll();
    QCOMPARE(bar(0)->format(), QStringLiteral("Upload Failed"));
    QCOMPARE(bar(1)->format(), QStringLiteral("Upload Successful"));
    QCOMPARE(column(2), (QStringList{"1.0.0", "1.3.0"}));
    QCOMPARE(m_answerer->seen().size(), 1);
    QCOMPARE(m_answerer->seen()[0].title, QStringLiteral("Warning"));
    QCOMPARE(m_answerer->seen()[0].text,
             QStringLiteral("Some devices failed to update. Please check the chart for details."));
    QList<int> selected;
    for (const QModelIndex& i : table()->selectionModel()->selectedRows())
        selected << i.row();
    QCOMPARE(selected, QList<int>{0});
    QCOMPARE(m_rig.fixture("2.0.0.10").value("firmware").toString(), QStringLiteral("1.0.0"));
    QCOMPARE(m_rig.firmware("2.0.0.11"), m_file);
}

// Between detection and upload the user looks at the RDM tab: the utility
// still gets port 6454 for its upload.
void TestFirmwareTabRig::rdmTabBetweenDetectionAndUpload()
{
    detect();
    QCOMPARE(table()->rowCount(), 2);
    auto* tabs = m_window->findChild<QTabBar*>(QStringLiteral("tabBar"));
    tabs->setCurrentIndex(0);
    // The look switches RDM traffic on again; the engine holds the port.
    QCOMPARE(button("rdmToggleButton")->text(), QStringLiteral("RDM: ON"));
    QTest::qWait(200);
    tabs->setCurrentIndex(1);
    m_window->findChild<QStackedWidget*>(QStringLiteral("pageStack"))->setCurrentIndex(1);
    uploadAll();
    QCOMPARE(bar(0)->format(), QStringLiteral("Upload Successful"));
    QCOMPARE(bar(1)->format(), QStringLiteral("Upload Successful"));
    QVERIFY(m_answerer->seen().isEmpty());
}

void TestFirmwareTabRig::rdmAsBeforeAfterARunWatchedFromTheRdmTab_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("detection") << "detection";
    QTest::newRow("upload") << "upload";
}

// RDM traffic was on when the firmware tab was opened. During the run the
// user looks at the RDM tab and comes back; after the run the RDM tab brings
// the traffic back as it was.
void TestFirmwareTabRig::rdmAsBeforeAfterARunWatchedFromTheRdmTab()
{
    QFETCH(QString, run);
    QPushButton* rdm = button("rdmToggleButton");
    QCOMPARE(rdm->text(), QStringLiteral("RDM: ON"));
    const bool upload = run == QLatin1String("upload");
    if (upload) {
        detect();
        QCOMPARE(table()->rowCount(), 2);
        button("selectAllFixturesButton")->click();
    }
    QPushButton* runButton = button(upload ? "uploadButton" : "discoverFixturesButton");
    const QString busy = upload ? QStringLiteral("Upload in Progress...") : QStringLiteral("Discovery in Progress...");

    // Two tab clicks while the run goes on, from the window's event loop.
    int visits = 0;
    QString rdmDuringRun;
    QTimer during;
    during.setInterval(20);
    connect(&during, &QTimer::timeout, this, [&] {
        if (runButton->text() != busy)
            return;
        if (visits == 0) {
            clickTab(0);
            rdmDuringRun = rdm->text();
        } else if (visits == 1) {
            clickTab(1);
        } else {
            return;
        }
        ++visits;
    });
    during.start();
    QTest::mouseClick(runButton, Qt::LeftButton); // returns once the run has ended
    during.stop();
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_answerer->seen().isEmpty());
    QCOMPARE(visits, 2);
    QCOMPARE(rdmDuringRun, QStringLiteral("RDM: OFF")); // the utility had the port
    QCOMPARE(m_window->findChild<QStackedWidget*>(QStringLiteral("pageStack"))->currentIndex(), 1);

    clickTab(0);
    QCOMPARE(rdm->text(), QStringLiteral("RDM: ON"));
    QVERIFY(rdm->isEnabled());
    QVERIFY(button("identifyButton")->isEnabled());
}

void TestFirmwareTabRig::detectionWithABadFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("line");

    // One data byte changed: the header's checksum no longer holds.
    QByteArray corrupt = m_file;
    corrupt[corrupt.size() - 7] = char(corrupt.at(corrupt.size() - 7) ^ 0x5A);
    QTest::newRow("corrupt") << corrupt << "Error: data checksum is invalid";
    QTest::newRow("truncated") << m_file.left(m_file.size() - 1000)
                               << "Error: ALF file length does not agree with header";
}

// The utility refuses the file before it polls: its error line is shown, the
// list stays empty, and nothing reaches the fixtures.
void TestFirmwareTabRig::detectionWithABadFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, line);

    const QString path = QDir::current().filePath(QStringLiteral("bad.alf"));
    QVERIFY(writeFile(path, file));
    m_window->setFilePath(path);
    // The window's own first discovery has come and gone (the box would
    // otherwise let its start fire while it is open).
    MainWindowTestAccess a(m_window);
    QTRY_VERIFY(a.discoveryClock().isValid());
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    m_answerer->clear();
    m_rig.clearJournal();
    m_answerer->answer(QMessageBox::Ok);
    // The box opens once the run has ended: nothing is held while it is open.
    QStringList heldAtBox;
    int boxes = 0;
    BoxWatch watch([this, &heldAtBox, &boxes] {
        ++boxes;
        for (const char* name : {"discoverFixturesButton", "browseButton", "rdmToggleButton", "discoverRdmButton"})
            if (!button(name)->isEnabled())
                heldAtBox << QLatin1String(name);
        if (button("discoverFixturesButton")->text() != QStringLiteral("Discover Fixtures"))
            heldAtBox << QStringLiteral("the run's button text");
    });
    QTest::mouseClick(button("discoverFixturesButton"), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(boxes, 1);
    QCOMPARE(heldAtBox, QStringList());

    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(m_answerer->seen().size(), 1);
    QCOMPARE(m_answerer->seen().at(0).title, QStringLiteral("Error"));
    QVERIFY2(m_answerer->seen().at(0).text.startsWith(line), qPrintable(m_answerer->seen().at(0).text));
    QVERIFY(!m_answerer->seen().at(0).text.contains(QLatin1Char('\n')));
    QVERIFY(journalEntries(m_rig.journal(), "in", "ArtPoll").isEmpty());
}

void TestFirmwareTabRig::detectionWithoutFixtures_data()
{
    QTest::addColumn<QList<QJsonObject>>("fixtures");
    QTest::newRow("no fixtures") << QList<QJsonObject>{};
    // The file names another type: the utility polls, finds it and has nothing to update.
    QTest::newRow("none the file fits") << QList<QJsonObject>{simFixture("2.0.0.12", "1.0.0", 0x4321)};
}

// A good file on a network without a fixture it fits: no box, no rows.
void TestFirmwareTabRig::detectionWithoutFixtures()
{
    QFETCH(QList<QJsonObject>, fixtures);
    QVERIFY(loadFixtures(m_rig, fixtures));
    m_rig.clearJournal();
    QTest::mouseClick(button("discoverFixturesButton"), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(m_answerer->seen().isEmpty());
    QCOMPARE(button("discoverFixturesButton")->text(), QStringLiteral("Discover Fixtures"));
    QCOMPARE(journalEntries(m_rig.journal(), "in", "ArtPoll").size(), int(fixtures.size()));
}

CORVANE_TEST_MAIN(TestFirmwareTabRig)
#include "test_firmware_tab_rig.moc"
