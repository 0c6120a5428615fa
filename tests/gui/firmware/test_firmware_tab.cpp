// The firmware tab of the real window with a stand-in utility: the test
// program runs as a copy beside a script named corvane-artnet that records its
// arguments and prints what each test scripts. Runs under tools/rig.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include "main-window.h"
#include "app-seams.h"
#include "bar-pixels.h"
#include "firmware-tab-support.h"
#include "firmware-page-access.h"
#include "log-lines.h"
#include "main-window-access.h"
#include "modal-answerer.h"
#include "settings.h"
#include "standin-utility.h"
#include "test-main.h"

using A = MainWindowTestAccess;

// The firmware tab of a window, for what it keeps to itself.
FirmwarePageTestAccess P(MainWindow& window)
{
    // Builds a fresh accessor around the page that the window accessor hands out on each call, so
    // nothing is kept between calls and every use sees the page as it is at that moment.
    return FirmwarePageTestAccess(A(window).firmwarePage());
}

namespace {
// The interface entry that init selects before each test. It is the argument after "-s " in every
// expected call, except where a test picks another entry.
const QString kSource = QStringLiteral("2.0.0.1");

// Reads the text of columns 0, 1 and 2 of every row, which the expectations compare as name,
// address and version. Column 3 holds the progress bar as a cell widget, not as an item, so it is
// left out.
QList<QStringList> rowsOf(QTableWidget* t)
{
    QList<QStringList> rows;
    for (int r = 0; r < t->rowCount(); ++r)
        rows.append({t->item(r, 0)->text(), t->item(r, 1)->text(), t->item(r, 2)->text()});
    return rows;
}

// Sorted, so that a comparison does not depend on the order in which rows were clicked or
// selected.
QList<int> selectedRowsOf(QTableWidget* t)
{
    QList<int> rows;
    for (const QModelIndex& i : t->selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Takes argument 7 of each recorded call. In an upload call ("-i", "-f", file, "-m", "-s ",
// source, "-d", address) this is the address. A shorter call, such as a six-argument discovery
// call, yields an empty string, because QList::value returns a default value past the end.
QStringList addressesOf(const QList<QStringList>& calls)
{
    QStringList ips;
    for (const QStringList& c : calls)
        ips.append(c.value(7));
    return ips;
}
} // namespace

// Each slot is a Qt Test function. init and cleanup run around every function and every data row,
// so each case starts with cleared settings, a freshly installed m_standIn and a new window.
class TestFirmwareTab : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void targetVersion_data();
    void targetVersion();
    void samePathIsNotReadAgain();
    void browse_data();
    void browse();
    void noFileWarns();
    void discoveryArgumentsAndRows();
    void discoverySwitchesRdmOff();
    void runsSendFromTheCurrentEntry();
    void detectionEndingInAnError_data();
    void detectionEndingInAnError();
    void reportSplitAcrossReads();
    void twentyFixtures();
    void lockHeldWhileChildRuns();
    void selectAll();
    void uploadArgumentsInRowOrder();
    void versionSkipRule_data();
    void versionSkipRule();
    void progressRangeAndSteps();
    void uploadFailures_data();
    void uploadFailures();
    void stall_data();
    void stall();
    void missingExecutable();
    void closingDuringUpload();
    void loggingSwitchDuringUpload();
    void runTakesItsInputsAtTheStart();

private:
    // Every lookup goes by object name on the current window, so the helpers keep working after
    // browse replaces m_window.
    QTableWidget* table() const { return m_window->findChild<QTableWidget*>(QStringLiteral("firmwareTable")); }
    QPushButton* button(const char* name) const { return m_window->findChild<QPushButton*>(QLatin1String(name)); }
    // Null when the row has no progress bar widget in column 3.
    QProgressBar* bar(int row) const { return qobject_cast<QProgressBar*>(table()->cellWidget(row, 3)); }
    QString label() const
    {
        return m_window->findChild<QLabel*>(QStringLiteral("targetVersionLabel"))->text();
    }
    // Fills the table through a test run of the stand-in with these reports.
    void detect(const QByteArray& reports);
    void selectRows(const QList<int>& rows);
    void upload();

    // Owned by the test. cleanup deletes it, and browse deletes and rebuilds it in the middle of a
    // test.
    MainWindow* m_window = nullptr;
    // Owned by the test and deleted after the window in cleanup. Answers are queued on it before
    // the action that raises a box, and what it saw is read afterwards.
    ModalAnswerer* m_answerer = nullptr;
    // Its recorded calls are the argument lists that the tests compare. play scripts what the next
    // call prints, and release lets a waiting script go on.
    StandInUtility m_standIn;
    // Path of the file written in init, whose version reads as 1.3.0. versionSkipRule points it at
    // another file before detecting.
    QString m_file;
};

// Fails the whole run unless the program runs as the copy beside m_standIn and the rig control
// variable is set, as it is under tools/rig.
void TestFirmwareTab::initTestCase()
{
    QVERIFY2(standin::besideStandIn(), "runs only as the copy beside the stand-in");
    QVERIFY(!qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL"));
    // Closing a window in a test must not end the application's loops.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

// Runs before every test function and data row.
void TestFirmwareTab::init()
{
    // Clearing the settings keeps a stored lastDirectory or logging switch from one test out of
    // the next.
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    QVERIFY(m_standIn.install());
    // An empty play, followed by clearCalls, leaves no script and no calls left over from the
    // previous test.
    QVERIFY(m_standIn.play(StandInPlay()));
    m_standIn.clearCalls();
    // Bytes 1 and 30 give the version 1.3.0, which later checks expect in the version column after
    // a successful upload.
    m_file = writeAlf(QStringLiteral("fw-1.3.0.alf"), 1, 30);
    QVERIFY(!m_file.isEmpty());

    m_answerer = new ModalAnswerer;
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Both the tab bar and the page stack are set to index 1, which brings up the firmware page
    // that every test drives.
    m_window->findChild<QTabBar*>(QStringLiteral("tabBar"))->setCurrentIndex(1);
    m_window->findChild<QStackedWidget*>(QStringLiteral("pageStack"))->setCurrentIndex(1);
    auto* nic = m_window->findChild<QComboBox*>(QStringLiteral("nicComboBox"));
    // The entry is added only when missing, so it is never listed twice before it is selected.
    if (nic->findText(kSource) < 0)
        nic->addItem(kSource);
    nic->setCurrentIndex(nic->findText(kSource));
}

// The window is deleted before the answerer, so any box the window raises while closing still gets
// an answer.
void TestFirmwareTab::cleanup()
{
    delete m_window;
    m_window = nullptr;
    delete m_answerer;
    m_answerer = nullptr;
}

// Callers check the table right after this returns, so a scripted discovery is expected to have
// ended by the time the click returns.
void TestFirmwareTab::detect(const QByteArray& reports)
{
    m_window->setFilePath(m_file);
    QVERIFY(m_standIn.play(StandInPlay().print(fwtext::testRun(reports))));
    button("discoverFixturesButton")->click();
    // Discovery's own call is dropped, so a later calls() comparison holds only what the test
    // itself starts.
    m_standIn.clearCalls();
}

// Clicks the centre of column 1 in each listed row, in the order given. In MultiSelection mode
// each click adds that row or removes it.
void TestFirmwareTab::selectRows(const QList<int>& rows)
{
    // A click toggles a row in or out of the selection.
    for (int row : rows) {
        const QRect cell = table()->visualRect(table()->model()->index(row, 1));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    }
}

// Checks that the button is enabled first, because click() on a disabled button does nothing and
// the test would then see no calls at all.
void TestFirmwareTab::upload()
{
    QVERIFY(button("uploadButton")->isEnabled());
    button("uploadButton")->click();
}

// Each row gives a file, the label expected after it is loaded and one debug line expected while
// loading. The third writeAlf argument is the byte after the major one. For example, 0x02 and 0x17
// (23) give v2.2.3.
void TestFirmwareTab::targetVersion_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("debugLine");
    QTest::newRow("01 64") << writeAlf(QStringLiteral("a.alf"), 0x01, 0x64) << "Target Version: v1.10.0"
                           << "Decoded Firmware Version: \"v1.10.0\"";
    QTest::newRow("02 17") << writeAlf(QStringLiteral("b.alf"), 0x02, 0x17) << "Target Version: v2.2.3"
                           << "Decoded Firmware Version: \"v2.2.3\"";
    // The extra argument 3 writes a file shorter than the four bytes the version is read from.
    QTest::newRow("shorter than 4 bytes") << writeAlf(QStringLiteral("c.alf"), 0x01, 0x17, 3)
                                          << "Target Version: (none)" << "Failed to read version data from file.";
    const QString missing = QDir::current().filePath(QStringLiteral("missing.alf"));
    QTest::newRow("missing file") << missing << "Target Version: (none)"
                                  << QStringLiteral("Failed to open file: \"%1\"").arg(missing);
}

void TestFirmwareTab::targetVersion()
{
    QFETCH(QString, path);
    QFETCH(QString, label);
    QFETCH(QString, debugLine);
    // A readable file first, so that a failure is seen to replace its version.
    m_window->setFilePath(writeAlf(QStringLiteral("first.alf"), 0x03, 0x00));
    QCOMPARE(this->label(), QStringLiteral("Target Version: v3.0.0"));
    // LogLines is created after the first load, so it collects only the lines logged for the path
    // under test.
    LogLines debug;
    m_window->setFilePath(path);
    QCOMPARE(this->label(), label);
    QVERIFY2(debug.lines().contains(debugLine), qPrintable(debug.lines().join('\n')));
}

// Setting the path that is already set logs no decode, and a different path logs exactly one.
void TestFirmwareTab::samePathIsNotReadAgain()
{
    // Sets m_file once, so that the repeat below is the second call with the same path.
    m_window->setFilePath(m_file);
    LogLines debug;
    m_window->setFilePath(m_file);
    QCOMPARE(debug.countPrefix(QStringLiteral("Decoded Firmware Version:")), 0);
    m_window->setFilePath(writeAlf(QStringLiteral("other.alf"), 0x02, 0x17));
    QCOMPARE(debug.countPrefix(QStringLiteral("Decoded Firmware Version:")), 1);
}

void TestFirmwareTab::browse_data()
{
    // choose decides whether the dialog is accepted or rejected. lastDirectoryExists decides
    // whether the stored folder still exists when the window is built.
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("lastDirectoryExists");
    QTest::newRow("cancel") << false << true;
    QTest::newRow("choose") << true << true;
    QTest::newRow("choose, last folder gone") << true << false;
}

void TestFirmwareTab::browse()
{
    QFETCH(bool, choose);
    QFETCH(bool, lastDirectoryExists);

    // new.alf goes into a subfolder, so that a successful choice stores a folder that differs from
    // the current one.
    const QString folder = QDir::current().filePath(QStringLiteral("firmware"));
    QVERIFY(QDir().mkpath(folder));
    const QString chosen = writeAlf(QStringLiteral("firmware/new.alf"), 0x01, 0x64);
    // "gone" is never created, so the window has to fall back to the documents location.
    const QString last = lastDirectoryExists ? QDir::currentPath() : QDir::current().filePath(QStringLiteral("gone"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder is made to exist, since the expected start folder is that location when
    // the stored one is gone.
    QVERIFY(QDir().mkpath(documents));
    QSettings(settingsOrganisation(), settingsApplication()).setValue(QStringLiteral("lastDirectory"), last);
    delete m_window; // the window reads the folder when it is built
    m_window = new MainWindow;
    m_window->show();

    // One row is found first, so the test can see that a browse empties the table even when it is
    // cancelled.
    detect(fwtext::report("2.0.0.10", "1.2.3", "Spot", "upgrade-required"));
    QCOMPARE(table()->rowCount(), 1);
    const QString pathBefore = m_window->findChild<QLineEdit*>(QStringLiteral("firmwarePathEdit"))->text();
    const QString labelBefore = label();

    QString title;
    QString startFolder;
    // Runs when the file dialog opens. It records the title and the start folder, checks the
    // filter list, then either accepts with the full path typed in or rejects.
    m_answerer->handleDialog([&](QDialog* dialog) {
        auto* fd = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(fd);
        title = fd->windowTitle();
        startFolder = fd->directory().absolutePath();
        QCOMPARE(fd->nameFilters(), (QStringList{"Firmware Files (*.alf)", "All Files (*)"}));
        if (choose) {
            // The whole path typed in, as a user may: the dialog's listing of a
            // folder is filled in the background.
            fd->selectFile(chosen);
            auto* nameEdit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(nameEdit);
            nameEdit->setText(chosen);
            // accept is called through the meta-object, so the path typed into the name field is
            // used, not a row of the folder listing.
            QMetaObject::invokeMethod(fd, "accept");
        } else {
            fd->reject();
        }
    });
    button("browseButton")->click();

    QCOMPARE(title, QStringLiteral("Open Firmware File"));
    // Start folder: the stored folder while it exists, otherwise the documents location.
    QCOMPARE(QDir(startFolder), QDir(lastDirectoryExists ? last : documents));
    // Zero rows in every case, including cancel.
    QCOMPARE(table()->rowCount(), 0);
    const QString path = m_window->findChild<QLineEdit*>(QStringLiteral("firmwarePathEdit"))->text();
    // After a choice the folder of the chosen file is stored. After a cancel the stored value
    // stays as it was.
    const QString stored = QSettings(settingsOrganisation(), settingsApplication()).value("lastDirectory").toString();
    if (choose) {
        QCOMPARE(QFileInfo(path), QFileInfo(chosen));
        QCOMPARE(label(), QStringLiteral("Target Version: v1.10.0"));
        QCOMPARE(stored, QFileInfo(chosen).absolutePath());
        // The page keeps its own copy of the folder, which has to match what was stored.
        QCOMPARE(P(*m_window).lastDirectory(), stored);
    } else {
        QCOMPARE(path, pathBefore);
        QCOMPARE(label(), labelBefore);
        QCOMPARE(stored, last);
    }
}

// With no file set, both discovery and upload stop at the same warning and start nothing.
void TestFirmwareTab::noFileWarns()
{
    detect(fwtext::report("2.0.0.10", "1.2.3", "Spot", "upgrade-required"));
    m_window->setFilePath(QString());
    selectRows({0});
    // Two answers, one for each warning box raised below.
    m_answerer->answer(QMessageBox::Ok);
    m_answerer->answer(QMessageBox::Ok);
    button("discoverFixturesButton")->click();
    button("uploadButton")->click();
    QCOMPARE(m_answerer->seen().size(), 2);
    for (const ModalAnswerer::Seen& box : m_answerer->seen()) {
        QCOMPARE(box.title, QStringLiteral("Warning"));
        QCOMPARE(box.text, QStringLiteral("Select firmware file (.alf) first"));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QVERIFY(m_standIn.calls().isEmpty());
    // The rows found before the path was cleared are kept.
    QCOMPARE(table()->rowCount(), 1);
}

void TestFirmwareTab::discoveryArgumentsAndRows()
{
    m_window->setFilePath(m_file);
    // Four reports, of which only the two marked upgrade-required become rows, in the order they
    // were reported. A name made of key=value text is shown as it stands.
    const QByteArray reports = fwtext::report("2.0.0.10", "1.2.3", "Spot 10", "upgrade-required") +
                               fwtext::report("2.0.0.11", "1.3.0", "Spot 11", "up-to-date") +
                               fwtext::report("2.0.0.13", "1.2.3", "ip=9.9.9.9 longName=x", "upgrade-required") +
                               fwtext::report("2.0.0.12", "1.2.3", "Other", "incompatible");
    // The script holds at "end" after printing, so the run is still going while the step below
    // checks the controls.
    QVERIFY(m_standIn.play(StandInPlay().print(fwtext::testRun(reports, 2)).waitFor("end")));

    QString textWhileRunning;
    QList<bool> enabledWhileRunning;
    QAbstractItemView::SelectionMode modeWhileRunning = QAbstractItemView::MultiSelection;
    StepsWhileRunning steps;
    // Fires once two rows are shown, so rows appear while the run is still going. It records the
    // button text, the enabled state of the eight controls and the selection mode, then lets the
    // script finish.
    steps.when([&] { return table()->rowCount() == 2; },
               [&] {
                   textWhileRunning = button("discoverFixturesButton")->text();
                   for (const char* name : {"nicComboBox", "refreshButton", "firmwarePathEdit", "browseButton",
                                            "skipVersionCheckBox", "discoverFixturesButton",
                                            "selectAllFixturesButton", "uploadButton"})
                       enabledWhileRunning << m_window->findChild<QWidget*>(QLatin1String(name))->isEnabled();
                   modeWhileRunning = table()->selectionMode();
                   m_standIn.release(QStringLiteral("end"));
               });
    button("discoverFixturesButton")->click();

    QVERIFY(steps.allDone());
    // Exactly one call, with "-s " and the source as separate arguments and the file last.
    QCOMPARE(m_standIn.calls(), (QList<QStringList>{{"-s ", kSource, "-t", "-i", "-f", m_file}}));
    QCOMPARE(textWhileRunning, QStringLiteral("Discovery in Progress..."));
    QCOMPARE(enabledWhileRunning, QList<bool>(8, false));
    QCOMPARE(modeWhileRunning, QAbstractItemView::NoSelection);

    QCOMPARE(rowsOf(table()), (QList<QStringList>{{"Spot 10", "2.0.0.10", "1.2.3"},
                                                  {"ip=9.9.9.9 longName=x", "2.0.0.13", "1.2.3"}}));
    // Only the name column is editable. The address and version columns are not.
    QVERIFY(table()->item(0, 0)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(table()->item(0, 1)->flags() & Qt::ItemIsEditable));
    QVERIFY(!(table()->item(0, 2)->flags() & Qt::ItemIsEditable));
    // Each new row's bar runs from 0 to 100 and starts at 0.
    QCOMPARE(bar(0)->maximum(), 100);
    QCOMPARE(bar(0)->value(), 0);
    QCOMPARE(button("discoverFixturesButton")->text(), QStringLiteral("Discover Fixtures"));
    QVERIFY(button("discoverFixturesButton")->isEnabled());
    QVERIFY(button("selectAllFixturesButton")->isEnabled());
    QVERIFY(!button("uploadButton")->isEnabled()); // nothing selected yet
    QCOMPARE(table()->selectionMode(), QAbstractItemView::MultiSelection);
    // Once the run has ended, the page no longer reports a child, and the controls and the
    // selection mode are back.
    QVERIFY(!P(*m_window).firmwareChildRunning());
}

void TestFirmwareTab::discoverySwitchesRdmOff()
{
    auto* rdmButton = button("rdmToggleButton");
    // With settings cleared, RDM starts on.
    QVERIFY(A(*m_window).rdmEnabled());
    LogLines debug;
    detect(fwtext::report("2.0.0.10", "1.2.3", "Spot", "upgrade-required"));
    // Discovery logs the switch-off once and leaves RDM off, with the button text following.
    QCOMPARE(debug.countPrefix(QStringLiteral("turning auto search off")), 1);
    QVERIFY(!A(*m_window).rdmEnabled());
    QCOMPARE(rdmButton->text(), QStringLiteral("RDM: OFF"));

    // "Upload to Fixtures" does the same when RDM traffic is on again.
    rdmButton->click();
    QVERIFY(A(*m_window).rdmEnabled());
    // One upload script, used for the single selected row.
    QVERIFY(m_standIn.play(StandInPlay().print(fwtext::uploadHead("2.0.0.10", 3) + fwtext::uploadRest(3))));
    selectRows({0});
    upload();
    // The upload logs a second switch-off, and the upload itself still completes.
    QCOMPARE(debug.countPrefix(QStringLiteral("turning auto search off")), 2);
    QCOMPARE(bar(0)->format(), QStringLiteral("Upload Successful"));
    QVERIFY(!A(*m_window).rdmEnabled());
    QCOMPARE(rdmButton->text(), QStringLiteral("RDM: OFF"));
}

// The utility polls from the interface entry current when the run starts,
// whichever was current when the window was built.
void TestFirmwareTab::runsSendFromTheCurrentEntry()
{
    // A second entry is added and chosen with the End key, as a user would pick it.
    const QString other = QStringLiteral("10.0.0.9");
    auto* nic = m_window->findChild<QComboBox*>(QStringLiteral("nicComboBox"));
    nic->addItem(other);
    nic->setFocus();
    QTest::keyClick(nic, Qt::Key_End);
    QCOMPARE(nic->currentText(), other);
    m_window->setFilePath(m_file);
    QVERIFY(m_standIn.play(StandInPlay().print(fwtext::testRun(fwtext::report("2.0.0.10", "1.2.3", "Spot",
                                                                              "upgrade-required")))));
    button("discoverFixturesButton")->click();
    QVERIFY(m_standIn.play(StandInPlay().print(fwtext::uploadHead("2.0.0.10", 3) + fwtext::uploadRest(3))));
    selectRows({0});
    upload();
    // Discovery and upload both pass the entry chosen by key, not kSource.
    QCOMPARE(m_standIn.calls(), (QList<QStringList>{{"-s ", other, "-t", "-i", "-f", m_file},
                                                    {"-i", "-f", m_file, "-m", "-s ", other, "-d", "2.0.0.10"}}));
}

void TestFirmwareTab::detectionEndingInAnError_data()
{
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");
    // An empty box means that no message box may appear for that row.
    QTest::addColumn<QString>("box");  // empty: none

    const QByteArray head = fwtext::banner() + "# TEST RUN MODE\n";
    // The utility's error line is shown as the box text, unchanged.
    QTest::newRow("file refused")
        << head << QByteArray("Error: data checksum is invalid (expected=0xbb97 actual=0xba97)\n") << 1
        << "Error: data checksum is invalid (expected=0xbb97 actual=0xba97)";
    // Text that looks like markup has to reach the box as plain text, which richText being false
    // checks below.
    QTest::newRow("the utility's words as typed")
        << head << QByteArray("Error: failed to open ALF file at /tmp/<h1>Big</h1>.alf\n") << 1
        << "Error: failed to open ALF file at /tmp/<h1>Big</h1>.alf";
    // This error ends the run without any box and leaves the table empty.
    QTest::newRow("no fixture needs the file")
        << fwtext::testRun("", 0) << QByteArray("Error: no fixture to update.\n") << 1 << "";
}

void TestFirmwareTab::detectionEndingInAnError()
{
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);
    QFETCH(QString, box);

    m_window->setFilePath(m_file);
    // The script prints its output, writes err to the error stream and exits with status.
    QVERIFY(m_standIn.play(StandInPlay().print(out).printError(err).exitWith(status)));
    // One answer is queued in case a box appears. The empty-box row checks afterwards that none
    // did.
    m_answerer->answer(QMessageBox::Ok);
    QTest::mouseClick(button("discoverFixturesButton"), Qt::LeftButton);
    // Waits until no modal widget is left before checking state.
    QTRY_VERIFY(!QApplication::activeModalWidget());

    // The run makes a single call. After the error the table is empty and the discover button is
    // back to its idle text and enabled.
    QCOMPARE(m_standIn.calls().size(), 1);
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(button("discoverFixturesButton")->text(), QStringLiteral("Discover Fixtures"));
    QVERIFY(button("discoverFixturesButton")->isEnabled());
    if (box.isEmpty()) {
        QVERIFY(m_answerer->seen().isEmpty());
        return;
    }
    QCOMPARE(m_answerer->seen().size(), 1);
    QCOMPARE(m_answerer->seen().at(0).title, QStringLiteral("Error"));
    QCOMPARE(m_answerer->seen().at(0).text, box);
    QCOMPARE(m_answerer->seen().at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!m_answerer->seen().at(0).richText);
}

void TestFirmwareTab::reportSplitAcrossReads()
{
    m_window->setFilePath(m_file);
    const QByteArray r = fwtext::report("2.0.0.10", "1.2.3", "Spot 10", "upgrade-required");
    // Three bytes past the start of "version=" lands inside the key, so the first read ends
    // partway through a key.
    const int cut = r.indexOf("version=") + 3; // inside the key of the version line
    // Banner, summary and the first part of the report are printed. The script then waits at
    // "rest" before printing the remainder and the closing count line.
    QVERIFY(m_standIn.play(StandInPlay()
                               .print(fwtext::banner() + "# TEST RUN MODE\n" + fwtext::summary("1.3.0", 4) +
                                      r.left(cut))
                               .waitFor("rest")
                               .print(r.mid(cut) + "\n1 fixtures to update\n")));
    LogLines debug;
    StepsWhileRunning steps;
    int rowsAfterFirstPiece = -1;
    // Fires after the first parse is logged. It records the row count at that point and releases
    // the rest of the output.
    steps.when([&] { return debug.countPrefix(QStringLiteral("About to parse output:")) >= 1; },
               [&] {
                   rowsAfterFirstPiece = table()->rowCount();
                   m_standIn.release(QStringLiteral("rest"));
               });
    button("discoverFixturesButton")->click();
    QVERIFY(steps.allDone());
    // The partial report adds no row. The row appears only after a later parse has seen the whole
    // report.
    QCOMPARE(rowsAfterFirstPiece, 0);
    QVERIFY(debug.countPrefix(QStringLiteral("About to parse output:")) >= 2);
    QCOMPARE(rowsOf(table()), (QList<QStringList>{{"Spot 10", "2.0.0.10", "1.2.3"}}));
}

void TestFirmwareTab::twentyFixtures()
{
    m_window->setFilePath(m_file);
    QByteArray reports;
    QList<QStringList> expected;
    for (int i = 0; i < 20; ++i) {
        const QByteArray ip = "2.0.1." + QByteArray::number(i + 1);
        reports += fwtext::report(ip, "1.2." + QByteArray::number(i % 10), "Wash \xc3\xa4 " + QByteArray::number(i),
                                  "upgrade-required");
        expected.append({QStringLiteral("Wash \u00e4 %1").arg(i), QString::fromLatin1(ip),
                         QStringLiteral("1.2.%1").arg(i % 10)});
    }
    // Pieces cut at odd places, as a pipe read may cut them.
    const QByteArray all = fwtext::testRun(reports, 20);
    StandInPlay play;
    // Output in 173-byte pieces with a pause of 5 after each, so piece borders fall inside lines
    // and inside the two-byte character.
    for (int i = 0; i < all.size(); i += 173)
        play.print(all.mid(i, 173)).pause(5);
    QVERIFY(m_standIn.play(play));
    button("discoverFixturesButton")->click();
    // All twenty rows, in order and decoded, despite the cuts.
    QCOMPARE(rowsOf(table()), expected);
}

// Whatever applies the locks again while a child runs (a table fill, the
// shell's lock state, a state handed to the page without the run), the tab
// stays locked until the run ends.
void TestFirmwareTab::lockHeldWhileChildRuns()
{
    m_window->setFilePath(m_file);
    // The script prints nothing and only waits, so the child stays alive until "end" is released.
    QVERIFY(m_standIn.play(StandInPlay().waitFor("end")));
    QList<bool> enabled;
    StepsWhileRunning steps;
    // While the child runs, the shell view and the locks are applied again in three ways. After
    // that, all eight controls must still be disabled.
    steps.when([&] { return P(*m_window).firmwareChildRunning(); },
               [&] {
                   A(*m_window).show({});
                   A(*m_window).applyLocks();
                   A(*m_window).firmwarePage()->applyLocks(locks::State());
                   for (const char* name : {"nicComboBox", "refreshButton", "firmwarePathEdit", "browseButton",
                                            "skipVersionCheckBox", "discoverFixturesButton",
                                            "selectAllFixturesButton", "uploadButton"})
                       enabled << m_window->findChild<QWidget*>(QLatin1String(name))->isEnabled();
                   m_standIn.release(QStringLiteral("end"));
               });
    button("discoverFixturesButton")->click();
    QVERIFY(steps.allDone());
    QCOMPARE(enabled, QList<bool>(8, false));
    // Once the run ends the tab unlocks.
    QVERIFY(button("discoverFixturesButton")->isEnabled());
}

void TestFirmwareTab::selectAll()
{
    detect(fwtext::report("2.0.0.10", "1.2.3", "A", "upgrade-required") +
           fwtext::report("2.0.0.11", "1.2.3", "B", "upgrade-required"));
    QCOMPARE(table()->rowCount(), 2);
    // The button toggles: the first press selects every row and enables upload, and the second
    // press clears the selection and disables upload.
    button("selectAllFixturesButton")->click();
    QCOMPARE(selectedRowsOf(table()), (QList<int>{0, 1}));
    QVERIFY(button("uploadButton")->isEnabled());
    button("selectAllFixturesButton")->click();
    QCOMPARE(selectedRowsOf(table()), QList<int>());
    QVERIFY(!button("uploadButton")->isEnabled());
    // A press on the header does the same, whatever the section.
    QHeaderView* header = table()->horizontalHeader();
    // A press and release on section 2 select every row again.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(2) + 5, 5));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(2) + 5, 5));
    QCOMPARE(selectedRowsOf(table()), (QList<int>{0, 1}));
    // A click on row 1 takes it out of the selection and leaves row 0.
    selectRows({1});
    QCOMPARE(selectedRowsOf(table()), (QList<int>{0}));
    // A right-button press on the header clears the selection.
    QTest::mousePress(header->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(selectedRowsOf(table()), QList<int>());
}

void TestFirmwareTab::uploadArgumentsInRowOrder()
{
    detect(fwtext::report("2.0.0.10", "1.2.3", "A", "upgrade-required") +
           fwtext::report("2.0.0.11", "1.2.3", "B", "upgrade-required") +
           fwtext::report("2.0.0.12", "1.2.3", "C", "upgrade-required"));
    // The same script runs for every upload call. The address printed in its head is not the row's
    // own.
    QVERIFY(m_standIn.play(StandInPlay().print(fwtext::uploadHead("x", 3) + fwtext::uploadRest(3))));
    // Rows are clicked as 2 then 0, but the calls below run in row order, 0 then 2.
    selectRows({2, 0});
    upload();
    QCOMPARE(m_standIn.calls(),
             (QList<QStringList>{{"-i", "-f", m_file, "-m", "-s ", kSource, "-d", "2.0.0.10"},
                                 {"-i", "-f", m_file, "-m", "-s ", kSource, "-d", "2.0.0.12"}}));
    QCOMPARE(bar(0)->format(), QStringLiteral("Upload Successful"));
    // The unselected row keeps the bar's default format.
    QCOMPARE(bar(1)->format(), QStringLiteral("%p%")); // not selected: untouched
    QCOMPARE(bar(2)->format(), QStringLiteral("Upload Successful"));
    QCOMPARE(button("uploadButton")->text(), QStringLiteral("Upload to Fixtures"));
    QVERIFY(m_answerer->seen().isEmpty());
}

void TestFirmwareTab::versionSkipRule_data()
{
    // Example: 30 gives 1.3.0, and 100 gives 1.10.0.
    QTest::addColumn<int>("low");            // the file's version is 1.(low / 10).(low % 10)
    QTest::addColumn<QStringList>("versions"); // of the two rows
    QTest::addColumn<bool>("checkSkipped");
    QTest::addColumn<QStringList>("uploaded");
    // With the box unticked, a row whose version equals the file's is skipped and only the other
    // row is uploaded. With the box ticked, both rows are uploaded.
    QTest::newRow("same version skipped") << 30 << QStringList{"1.3.0", "1.2.3"} << false
                                          << QStringList{"2.0.0.11"};
    QTest::newRow("box ticked") << 30 << QStringList{"1.3.0", "1.2.3"} << true
                                << QStringList{"2.0.0.10", "2.0.0.11"};
    // 01 64 is 1.10.0 to the window and to the utility alike.
    QTest::newRow("minor ten") << 100 << QStringList{"1.10.0", "1.1.0"} << false << QStringList{"2.0.0.11"};
}

void TestFirmwareTab::versionSkipRule()
{
    QFETCH(int, low);
    QFETCH(QStringList, versions);
    QFETCH(bool, checkSkipped);
    QFETCH(QStringList, uploaded);

    // m_file is replaced before detecting, so both discovery and upload use this file.
    m_file = writeAlf(QStringLiteral("fw-skip.alf"), 1, quint8(low));
    detect(fwtext::report("2.0.0.10", versions[0].toLatin1(), "A", "upgrade-required") +
           fwtext::report("2.0.0.11", versions[1].toLatin1(), "B", "upgrade-required"));
    QVERIFY(m_standIn.play(StandInPlay().print(fwtext::uploadHead("x", 3) + fwtext::uploadRest(3))));
    // Set after discovery and before the upload, which reads it.
    m_window->findChild<QCheckBox*>(QStringLiteral("skipVersionCheckBox"))->setChecked(checkSkipped);
    button("selectAllFixturesButton")->click();
    upload();

    QCOMPARE(addressesOf(m_standIn.calls()), uploaded);
    // A row left out of the calls shows "Version Skipped", not a failure.
    QCOMPARE(bar(0)->format(), uploaded.contains("2.0.0.10") ? QStringLiteral("Upload Successful")
                                                              : QStringLiteral("Version Skipped"));
    QCOMPARE(bar(1)->format(), QStringLiteral("Upload Successful"));
    // The uploaded row's version column shows the file's version. For example, 30 gives "1.3.0".
    const QString target = QStringLiteral("1.%1.%2").arg(low / 10).arg(low % 10);
    QCOMPARE(table()->item(1, 2)->text(), target);
    QVERIFY(m_answerer->seen().isEmpty());
}

void TestFirmwareTab::progressRangeAndSteps()
{
    detect(fwtext::report("2.0.0.10", "1.2.3", "A", "upgrade-required"));
    // Six blocks: two "-" before the first block, four middle blocks.
    QVERIFY(m_standIn.play(StandInPlay()
                               .print(fwtext::uploadHead("2.0.0.10", 6))
                               .waitFor("1")
                               .print(" -")
                               .waitFor("2")
                               .print(" -")
                               .waitFor("3")
                               .print(" -")
                               .waitFor("4")
                               .print(" - L")
                               .waitFor("5")
                               .print("G\n# Firmware uploaded successfully\n")));
    // Expected trace: the head alone puts the bar at 2 of 6, each of the next four pieces adds
    // one, and the last piece reaches 6.
    QList<QPair<int, int>> seen; // (maximum, value) after each piece
    int bluePixels = 0;
    StepsWhileRunning steps;
    for (int piece = 1; piece <= 5; ++piece) {
        // Step for piece n fires when the value reaches n + 1. It records the maximum and value,
        // measures blue fill at piece 3, and then releases piece n.
        steps.when([&, piece] { return bar(0)->value() == piece + 1; },
                   [&, piece] {
                       seen.append({bar(0)->maximum(), bar(0)->value()});
                       if (piece == 3)
                           bluePixels = filledPixelsOf(bar(0), QColor(Qt::blue));
                       m_standIn.release(QString::number(piece));
                   });
    }
    selectRows({0});
    upload();
    QVERIFY(steps.allDone());
    // The maximum is 6 from the first reading on, taken from the head, not the default 100.
    QCOMPARE(seen, (QList<QPair<int, int>>{{6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}}));
    QVERIFY2(bluePixels > 10, "a running bar is blue");
    QCOMPARE(bar(0)->format(), QStringLiteral("Upload Successful"));
    QCOMPARE(bar(0)->value(), 6);
    QVERIFY2(filledPixelsOf(bar(0), QColor(Qt::green)) > 10, "a finished bar is green");
    QCOMPARE(table()->item(0, 2)->text(), QStringLiteral("1.3.0"));
    // No stall timer is left once the upload has ended.
    QCOMPARE(P(*m_window).stallTimers(), 0);
    QVERIFY(m_answerer->seen().isEmpty());
}

void TestFirmwareTab::uploadFailures_data()
{
    QTest::addColumn<QByteArray>("failing"); // what the second of three fixtures prints
    QTest::addColumn<int>("status");
    const QByteArray head = fwtext::uploadHead("2.0.0.11", 4);
    QTest::newRow("a middle block fails, exit 1") << head + " -TTT\n\n" << 1;
    // The bar stands at its maximum when the last block fails.
    QTest::newRow("the last block fails, exit 1") << head + " - - LTTT\n\n" << 1;
    QTest::newRow("ends without output, exit 1") << QByteArray() << 1;
    // The success line with exit status 1 still fails, as does exit status 0 without the success
    // line.
    QTest::newRow("success line, exit 1") << head + fwtext::uploadRest(4) << 1;
    QTest::newRow("no success line, exit 0") << head + " - - L" << 0;
}

void TestFirmwareTab::uploadFailures()
{
    QFETCH(QByteArray, failing);
    QFETCH(int, status);
    detect(fwtext::report("2.0.0.10", "1.2.3", "A", "upgrade-required") +
           fwtext::report("2.0.0.11", "1.2.3", "B", "upgrade-required") +
           fwtext::report("2.0.0.12", "1.2.3", "C", "upgrade-required"));
    const StandInPlay good = StandInPlay().print(fwtext::uploadHead("x", 4) + fwtext::uploadRest(4));
    QVERIFY(m_standIn.play({{"2.0.0.11", StandInPlay().print(failing).exitWith(status)}}, good));
    // One answer for the summary warning shown after the run.
    m_answerer->answer(QMessageBox::Ok);
    button("selectAllFixturesButton")->click();
    upload();

    // The failure of the middle row does not stop the third row from being uploaded.
    QCOMPARE(addressesOf(m_standIn.calls()), (QStringList{"2.0.0.10", "2.0.0.11", "2.0.0.12"}));
    QCOMPARE(bar(0)->format(), QStringLiteral("Upload Successful"));
    QCOMPARE(bar(1)->format(), QStringLiteral("Upload Failed"));
    QCOMPARE(bar(2)->format(), QStringLiteral("Upload Successful"));
    // A failed row keeps its old version.
    QCOMPARE(table()->item(1, 2)->text(), QStringLiteral("1.2.3"));
    // Red fill is checked only when the bar moved. With no output the bar stays at 0.
    if (bar(1)->value() > 0)
        QVERIFY2(filledPixelsOf(bar(1), QColor(Qt::red)) > 5, "a failed bar is red");
    QCOMPARE(m_answerer->seen().size(), 1);
    QCOMPARE(m_answerer->seen().first().title, QStringLiteral("Warning"));
    QCOMPARE(m_answerer->seen().first().text,
             QStringLiteral("Some devices failed to update. Please check the chart for details."));
    // After the run only the failed row is selected and upload is enabled, ready for a retry.
    QCOMPARE(selectedRowsOf(table()), QList<int>{1});
    QVERIFY(button("uploadButton")->isEnabled());
}

void TestFirmwareTab::stall_data()
{
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("finalText");
    // The rest of the success output, without its first three bytes, followed by exit status 0.
    QTest::newRow("then succeeds") << fwtext::uploadRest(4).mid(3) << 0 << "Upload Successful";
    QTest::newRow("then fails") << QByteArray("TTT\n\n") << 1 << "Upload Failed";
}

// No output for 5000 ms once the bar has moved: the bar turns red at once;
// the end of the run decides.
void TestFirmwareTab::stall()
{
    QFETCH(QByteArray, end);
    QFETCH(int, status);
    QFETCH(QString, finalText);
    detect(fwtext::report("2.0.0.10", "1.2.3", "A", "upgrade-required"));
    // After the head and one block the script waits at "resume", so no output arrives until the
    // step releases it.
    QVERIFY(m_standIn.play(StandInPlay()
                               .print(fwtext::uploadHead("2.0.0.10", 4) + " -")
                               .waitFor("resume")
                               .print(end)
                               .exitWith(status)));
    LogLines debug;
    bool redWhileStalled = false;
    bool runningWhenRed = false;
    StepsWhileRunning steps;
    // Fires once the bar reads "Upload Failed" through the stall. Red fill and a running child at
    // that moment show the bar turned before the run ended.
    steps.when([&] { return bar(0)->format() == QLatin1String("Upload Failed"); },
               [&] {
                   redWhileStalled = filledPixelsOf(bar(0), QColor(Qt::red)) > 5;
                   runningWhenRed = P(*m_window).firmwareChildRunning();
                   m_standIn.release(QStringLiteral("resume"));
               });
    m_answerer->answer(QMessageBox::Ok);
    selectRows({0});
    upload();
    QVERIFY(steps.allDone());
    QVERIFY(redWhileStalled);
    QVERIFY(runningWhenRed);
    // The stall is logged once.
    QCOMPARE(debug.countPrefix(QStringLiteral("Upload stuck for IP:")), 1);
    QCOMPARE(bar(0)->format(), finalText);
    const bool failed = finalText == QLatin1String("Upload Failed");
    // A warning box appears only when the run ends failed.
    QCOMPARE(m_answerer->seen().size(), failed ? 1 : 0);
    QCOMPARE(selectedRowsOf(table()), QList<int>{0}); // selected by the user, or again as failed
}

void TestFirmwareTab::missingExecutable()
{
    detect(fwtext::report("2.0.0.10", "1.2.3", "A", "upgrade-required") +
           fwtext::report("2.0.0.11", "1.2.3", "B", "upgrade-required"));
    // With the executable removed, no call can start.
    QVERIFY(m_standIn.remove());
    // Three answers are queued, but only two boxes are expected: the start error and the summary
    // warning.
    m_answerer->answer(QMessageBox::Ok);
    m_answerer->answer(QMessageBox::Ok);
    m_answerer->answer(QMessageBox::Ok);
    selectRows({1});
    upload();
    QCOMPARE(m_answerer->seen().size(), 2);
    QCOMPARE(m_answerer->seen()[0].title, QStringLiteral("Error"));
    // The start error names the address of the selected row, and that row's bar fails.
    QCOMPARE(m_answerer->seen()[0].text, QStringLiteral("Failed to start the command for IP: 2.0.0.11"));
    QCOMPARE(m_answerer->seen()[1].text,
             QStringLiteral("Some devices failed to update. Please check the chart for details."));
    QCOMPARE(bar(1)->format(), QStringLiteral("Upload Failed"));
    QCOMPARE(selectedRowsOf(table()), QList<int>{1});

    // The answerer's record is cleared, so the discovery box is counted on its own.
    m_answerer->clear();
    button("discoverFixturesButton")->click();
    QCOMPARE(m_answerer->seen().size(), 1);
    QCOMPARE(m_answerer->seen()[0].title, QStringLiteral("Error"));
    // The discovery error text ends in a space, and the button returns to idle with no child left.
    QCOMPARE(m_answerer->seen()[0].text, QStringLiteral("Failed to start the command "));
    QCOMPARE(button("discoverFixturesButton")->text(), QStringLiteral("Discover Fixtures"));
    QVERIFY(button("discoverFixturesButton")->isEnabled());
    QVERIFY(!P(*m_window).firmwareChildRunning());
}

void TestFirmwareTab::closingDuringUpload()
{
    detect(fwtext::report("2.0.0.10", "1.2.3", "A", "upgrade-required"));
    // The script holds at "end" after the head, so the window can be closed mid-upload.
    QVERIFY(m_standIn.play(
        StandInPlay().print(fwtext::uploadHead("2.0.0.10", 4)).waitFor("end").print(fwtext::uploadRest(4))));
    bool visibleAfterClose = false;
    bool runningAfterClose = false;
    StepsWhileRunning steps;
    // Fires once the child runs and the bar has moved. A close is refused with one warning, and
    // the window stays visible with the child still running.
    steps.when([&] { return P(*m_window).firmwareChildRunning() && bar(0)->value() > 0; },
               [&] {
                   m_answerer->answer(QMessageBox::Ok);
                   QVERIFY(!m_window->close());
                   visibleAfterClose = m_window->isVisible();
                   runningAfterClose = P(*m_window).firmwareChildRunning();
                   m_standIn.release(QStringLiteral("end"));
               });
    selectRows({0});
    upload();
    QVERIFY(steps.allDone());
    QVERIFY(visibleAfterClose);
    QVERIFY(runningAfterClose);
    QCOMPARE(m_answerer->seen().size(), 1);
    QCOMPARE(m_answerer->seen()[0].title, QStringLiteral("Warning"));
    QCOMPARE(bar(0)->format(), QStringLiteral("Upload Successful"));
    // Once the upload is over, the window closes.
    QVERIFY(m_window->close());
}

// What a run needs is taken when it starts: a file, an interface entry or a
// target version changed meanwhile do not reach the later rows, and a row
// that is gone by its turn is skipped.
// The logging switch restarts the program: refused like closing while an
// upload runs, with nothing stored and nothing started.
void TestFirmwareTab::loggingSwitchDuringUpload()
{
    int restarts = 0;
    // Restarts are counted instead of started. The seam is cleared after the upload, since the
    // lambda refers to a local.
    appseams::setStartDetached([&restarts](const QString&, const QStringList&, const QString&) {
        ++restarts;
        return true;
    });
    detect(fwtext::report("2.0.0.10", "1.2.3", "A", "upgrade-required"));
    QVERIFY(m_standIn.play(
        StandInPlay().print(fwtext::uploadHead("2.0.0.10", 4)).waitFor("end").print(fwtext::uploadRest(4))));
    bool runningAfterSwitch = false;
    StepsWhileRunning steps;
    // Fires mid-upload. Pressing the logging switch must raise one warning and leave the child
    // running.
    steps.when([&] { return P(*m_window).firmwareChildRunning() && bar(0)->value() > 0; },
               [&] {
                   m_answerer->answer(QMessageBox::Ok);
                   button("loggingButton")->click();
                   runningAfterSwitch = P(*m_window).firmwareChildRunning();
                   m_standIn.release(QStringLiteral("end"));
               });
    selectRows({0});
    upload();
    appseams::setStartDetached({});
    QVERIFY(steps.allDone());
    QVERIFY(runningAfterSwitch);
    // No restart happened and no debugMode key was stored.
    QCOMPARE(restarts, 0);
    QCOMPARE(m_answerer->seen().size(), 1);
    QCOMPARE(m_answerer->seen()[0].title, QStringLiteral("Warning"));
    QVERIFY(!QSettings(settingsOrganisation(), settingsApplication()).contains(settingskeys::debugMode()));
    QCOMPARE(bar(0)->format(), QStringLiteral("Upload Successful"));
}

void TestFirmwareTab::runTakesItsInputsAtTheStart()
{
    // Row B is at 2.2.3, the version of the file that is set during the run.
    detect(fwtext::report("2.0.0.10", "1.2.3", "A", "upgrade-required") +
           fwtext::report("2.0.0.11", "2.2.3", "B", "upgrade-required") +
           fwtext::report("2.0.0.12", "1.2.3", "C", "upgrade-required"));
    QCOMPARE(table()->rowCount(), 3);
    const QString other = writeAlf(QStringLiteral("fw-2.2.3.alf"), 2, 23);
    QVERIFY(!other.isEmpty());
    const StandInPlay good = StandInPlay().print(fwtext::uploadHead("x", 3) + fwtext::uploadRest(3));
    QVERIFY(m_standIn.play({{"2.0.0.10", StandInPlay()
                                             .print(fwtext::uploadHead("2.0.0.10", 3))
                                             .waitFor("go")
                                             .print(fwtext::uploadRest(3))}},
                           good));
    auto* nic = m_window->findChild<QComboBox*>(QStringLiteral("nicComboBox"));
    const QString otherSource = QStringLiteral("2.0.0.99");
    if (nic->findText(otherSource) < 0)
        nic->addItem(otherSource);
    StepsWhileRunning steps;
    // While row 0 uploads, the file, the interface entry and row 2 all change before "go" is
    // released.
    steps.when([&] { return P(*m_window).firmwareChildRunning() && bar(0)->value() > 0; },
               [&] {
                   m_window->setFilePath(other);
                   nic->setCurrentIndex(nic->findText(otherSource));
                   table()->removeRow(2);
                   m_standIn.release(QStringLiteral("go"));
               });
    button("selectAllFixturesButton")->click();
    upload();
    QVERIFY(steps.allDone());

    // The label follows the new file, but the calls keep the file and source from the start.
    QCOMPARE(label(), QStringLiteral("Target Version: v2.2.3"));
    // The second row is not skipped by the new file's version, and gets the first file.
    QCOMPARE(m_standIn.calls(),
             (QList<QStringList>{{"-i", "-f", m_file, "-m", "-s ", kSource, "-d", "2.0.0.10"},
                                 {"-i", "-f", m_file, "-m", "-s ", kSource, "-d", "2.0.0.11"}}));
    // Row 2 was removed before its turn, so there is no call for 2.0.0.12.
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(bar(0)->format(), QStringLiteral("Upload Successful"));
    QCOMPARE(bar(1)->format(), QStringLiteral("Upload Successful"));
    // Row 1 shows 1.3.0, the version of the file the run started with.
    QCOMPARE(table()->item(1, 2)->text(), QStringLiteral("1.3.0"));
    QVERIFY(m_answerer->seen().isEmpty());
}

CORVANE_STANDIN_TEST_MAIN(TestFirmwareTab)
#include "test_firmware_tab.moc"
