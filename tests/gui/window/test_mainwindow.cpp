// The main window as it is built: widgets, texts, states, the device table's
// set-up, what closing stores and what the next window restores. The window's
// engine sends on the network, so this runs inside a private namespace.
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include "custom-header-view.h"
#include "numeric-delegate.h"
#include "devices-page-access.h"
#include "firmware-page-access.h"
#include "main-window-access.h"
#include "modal-answerer.h"
#include "rdm-columns.h"
#include "settings.h"
#include "test-main.h"

namespace {
// Opens the same organisation and application store that the window reads at construction and
// writes on close, so a test can clear it or seed single keys before building a window.
QSettings store() { return QSettings(settingsOrganisation(), settingsApplication()); }

// The first discovery starts from the event loop and empties the table: let
// it start, and stop it if it still runs.
bool settleFirstDiscovery(MainWindowTestAccess& a)
{
    // The discovery clock becomes valid once the first discovery has started from the event loop;
    // if that has not happened within ten seconds, the helper gives up and returns false.
    if (!QTest::qWaitFor([&a] { return a.discoveryClock().isValid(); }, 10000))
        return false;
    // While a discovery runs, the same button stops it. The result is read straight after the
    // click, with no wait, so true means the click ended it at once and nothing will empty the
    // table afterwards.
    if (a.discoveryRunning())
        a.discoverRdmButton()->click();
    return !a.discoveryRunning();
}

// The sixteen header texts in column order. They are compared cell by cell against the device
// table and also label the probe table whose size hints give the expected widths.
const QStringList headerTexts{"Name",     "IP",          "MAC Address",  "Device Model",
                              "Version",  "UID",         "Protocol",     "Merge",
                              "Universe", "Address",     "Fail Safe",    "Ctrl Channel",
                              "Personalities", "Current Personality", "Footprint", "short Name"};
// Columns the table shows; every other column must be hidden and hold width 0. Column 12 is the
// last one listed, so it is the one that stretches.
const QList<int> visibleColumns{0, 1, 2, 6, 7, 8, 9, 10, 11, 12};
// The last visible column stretches to the table's width.
constexpr int stretchedColumn = 12;
} // namespace

// Each test builds its own MainWindow from a store that init has just cleared, reading widgets and
// state through the page and window access helpers.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Clears the store before every test function, so a window starts from defaults unless the
    // test writes keys before constructing it.
    void init();

    // Expected defaults with an empty store: size 850 x 700 at (100, 100), with a minimum of 700 x
    // 480.
    void emptyStoreWindow();
    void emptyStoreButtons();
    void deviceTableSetUp();
    void firmwarePage();
    void initialMembers();
    void storedSettingsRead();
    void closingStoresWidthsAndGeometry();
    void nextWindowRestores();
    void unreadableSettingsGiveDefaults_data();
    void unreadableSettingsGiveDefaults();
    void storedPlaceOffTheScreen_data();
    void storedPlaceOffTheScreen();
    void progressReportSetsButtonText();
    void remainingCharactersLabel();
    void setFilePathReadsOnlyNewText();

private:
    // Every box of a discovery that ends quickly ("Network Interference") is closed.
    ModalAnswerer answerer;
};

void TestMainWindow::init() { store().clear(); }

void TestMainWindow::emptyStoreWindow()
{
    // The window is never shown here, so the event loop does not start a discovery during these
    // checks.
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("Lumivex Rigwright 1.6.3"));
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.size(), QSize(850, 700));
    QCOMPARE(w.pos(), QPoint(100, 100));
    QCOMPARE(w.minimumSize(), QSize(700, 480));
    QVERIFY(w.styleSheet().contains(QStringLiteral("QMainWindow {")));

    QCOMPARE(a.titleLabel()->text(), QStringLiteral(" Lumivex Rigwright"));
    QCOMPARE(a.titleLabel()->font().pointSize(), 20);
    QCOMPARE(a.titleLabel()->font().weight(), QFont::Bold);
    QCOMPARE(a.logoLabel()->pixmap().size(), QSize(40, 40));
    auto* pageTitle = w.findChild<QLabel*>(QStringLiteral("pageTitle"));
    QVERIFY(pageTitle);
    QCOMPARE(pageTitle->text(), QStringLiteral("RDM Discovery & Detailed View"));
    QCOMPARE(pageTitle->font().pointSize(), 16);
    QCOMPARE(pageTitle->font().weight(), QFont::Bold);

    QTabBar* tabs = a.tabBar();
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("RDM Devices"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Firmware Update"));
    QVERIFY(tabs->expanding());
    QCOMPARE(tabs->minimumWidth(), 400);
    QCOMPARE(tabs->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(tabs->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(a.pageStack()->count(), 2);
    QCOMPARE(a.pageStack()->currentIndex(), 0);
    QCOMPARE(a.pageStack()->widget(0)->objectName(), QStringLiteral("rdmPage"));
    QCOMPARE(a.pageStack()->widget(1)->objectName(), QStringLiteral("firmwarePage"));
    QVERIFY(a.pageStack()->widget(0)->isAncestorOf(dp.table()));

    QVERIFY(dp.remainingCharsLabel()->isHidden());
    QCOMPARE(dp.remainingCharsLabel()->text(), QStringLiteral("Remaining characters: 63"));

    // Nothing of the window floats outside its own tree.
    for (QWidget* widget : w.findChildren<QWidget*>())
        QVERIFY2(widget->window() == &w || widget->isWindow(), qPrintable(widget->objectName()));
}

void TestMainWindow::emptyStoreButtons()
{
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    // One expectation per button: the widget, its exact text and whether it starts enabled. The
    // identify button expects empty text because it shows only an icon.
    struct Expect {
        QPushButton* button;
        const char* text;
        bool enabled;
    };
    const QList<Expect> expected{
        {a.refreshButton(), "Refresh", true},
        {a.loggingButton(), "Logging", true},
        {dp.reorderButton(), "Reorder Devices", false},
        {a.rdmToggleButton(), "RDM: ON", true},
        {a.identifyButton(), "", true},
        {a.discoverRdmButton(), "Discover RDM Devices", true},
        {dp.reset(), "Reset Changes", false},
        {dp.apply(), "Apply Changes", false},
    };
    for (const Expect& e : expected) {
        QCOMPARE(e.button->text(), QString::fromUtf8(e.text));
        QVERIFY2(e.button->isEnabled() == e.enabled, e.text);
    }
    // A button whose minimum size equals its maximum size has a fixed size, which here is 200 x
    // 40.
    QCOMPARE(dp.reorderButton()->size(), QSize(200, 40));
    QCOMPARE(dp.reorderButton()->minimumSize(), dp.reorderButton()->maximumSize());
    QCOMPARE(a.rdmToggleButton()->size(), QSize(120, 40));
    QCOMPARE(a.rdmToggleButton()->minimumSize(), a.rdmToggleButton()->maximumSize());
    QCOMPARE(a.identifyButton()->size(), QSize(40, 40));
    QCOMPARE(a.identifyButton()->minimumSize(), QSize(40, 40));
    QCOMPARE(a.identifyButton()->maximumSize(), QSize(40, 40));
    QCOMPARE(a.identifyButton()->iconSize(), QSize(40, 40));
    // The icons are compared as images against the resource file, not as QIcon objects.
    QCOMPARE(iconImage(a.identifyButton()->icon()), resourceIcon(":/res/icons/identify-off.png"));
    QCOMPARE(a.identifyButton()->styleSheet(), QStringLiteral("background-color: rgb(46,52,64);"));
}

void TestMainWindow::deviceTableSetUp()
{
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    QTableWidget* t = dp.table();
    // Sixteen columns, matching headerTexts, and no rows until a discovery fills them.
    QCOMPARE(t->columnCount(), 16);
    QCOMPARE(t->rowCount(), 0);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(t->horizontalHeaderItem(c)->text(), headerTexts.at(c));
        // A column is hidden exactly when visibleColumns does not list it.
        QVERIFY2(t->isColumnHidden(c) == !visibleColumns.contains(c), qPrintable(headerTexts.at(c)));
    }
    QHeaderView* header = t->horizontalHeader();
    QVERIFY(header->stretchLastSection());
    QCOMPARE(t->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(t->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    // The Universe column edits through a NumericDelegate. The Name column uses the page's length
    // delegate, which the page owns.
    QVERIFY(dynamic_cast<NumericDelegate*>(t->itemDelegateForColumn(col(RdmColumn::Universe))));
    QCOMPARE(t->itemDelegateForColumn(col(RdmColumn::Name)), dp.nameLengthDelegate());
    QCOMPARE(dp.nameLengthDelegate()->parent(), dp.page());

    // The other columns take the header's hint as it is while the table is
    // built, before the window's style sheet reaches it: that of a table of
    // its own with the same headers.
    DraggableTableWidget probe;
    probe.setColumnCount(16);
    probe.setHorizontalHeaderLabels(headerTexts);
    // Column 0 has a fixed width of 200. Hidden columns have 0, and the stretched column is
    // skipped because its width follows the table's width.
    QCOMPARE(t->columnWidth(0), 200);
    for (int c = 1; c < 16; ++c) {
        if (!visibleColumns.contains(c)) {
            QCOMPARE(t->columnWidth(c), 0);
        } else if (c != stretchedColumn) {
            QCOMPARE(t->columnWidth(c), probe.horizontalHeader()->sectionSizeHint(c));
        }
    }

    // A click toggles a row in and out of the selection, without a modifier key.
    w.show();
    // The window must be exposed and its first discovery stopped before rows are filled; otherwise
    // that discovery would empty the table in the middle of the clicks.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(settleFirstDiscovery(a));
    // Two rows with an item in all sixteen cells, so every visible cell that is clicked has an
    // item to hit.
    t->setRowCount(2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 16; ++c)
            t->setItem(r, c, new QTableWidgetItem(QStringLiteral("x")));
    // MultiSelection toggles on a plain click. Clicking row 1 selects {1}, clicking row 0 gives
    // {0, 1}, and clicking row 1 again leaves {0}.
    const QPoint cell = t->visualItemRect(t->item(1, 1)).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(t->selectionModel()->isRowSelected(1, {}));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(0, 1)).center());
    QVERIFY(t->selectionModel()->isRowSelected(0, {}));
    QVERIFY(t->selectionModel()->isRowSelected(1, {}));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(!t->selectionModel()->isRowSelected(1, {}));
    QVERIFY(t->selectionModel()->isRowSelected(0, {}));
}

void TestMainWindow::firmwarePage()
{
    MainWindow w;
    // Every firmware widget is found by its object name, so renaming one of these objects makes
    // the lookups here return null.
    auto* path = w.findChild<QLineEdit*>(QStringLiteral("firmwarePathEdit"));
    QVERIFY(path->isReadOnly());
    QCOMPARE(path->placeholderText(), QStringLiteral("Select a firmware file..."));
    QCOMPARE(path->styleSheet(), QStringLiteral("QLineEdit { color: white; } QLineEdit::placeholder { color: #F8F8FF; }"));
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("browseButton"))->text(), QStringLiteral("Browse"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("targetVersionLabel"))->text(), QStringLiteral("Target Version: (none)"));
    // The label ends in a full-width colon (U+FF1A) followed by a space, not an ASCII colon.
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("skipVersionLabel"))->text(),
             QStringLiteral(" Skip Version Check") + QChar(0xFF1A) + QLatin1Char(' '));
    auto* skip = w.findChild<QCheckBox*>(QStringLiteral("skipVersionCheckBox"));
    QVERIFY(!skip->isChecked());
    QVERIFY(skip->text().isEmpty());

    auto* table = w.findChild<QTableWidget*>(QStringLiteral("firmwareTable"));
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->columnCount(), 4);
    const QStringList headers{"Name", "IP", "Version", "Progress"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(table->horizontalHeaderItem(c)->text(), headers.at(c));
    QCOMPARE(table->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    // The firmware header must be a CustomHeaderView, parented to the table. Its sections cannot
    // be clicked, its last section stretches and column 0 is 200 wide.
    auto* header = dynamic_cast<CustomHeaderView*>(table->horizontalHeader());
    QVERIFY(header);
    QCOMPARE(header->parent(), table);
    QCOMPARE(header->orientation(), Qt::Horizontal);
    QVERIFY(!header->sectionsClickable());
    QVERIFY(header->stretchLastSection());
    QCOMPARE(header->sectionSize(0), 200);

    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("discoverFixturesButton"))->text(), QStringLiteral("Discover Fixtures"));
    auto* selectAll = w.findChild<QPushButton*>(QStringLiteral("selectAllFixturesButton"));
    QCOMPARE(selectAll->text(), QStringLiteral("Select All Fixtures"));
    QCOMPARE(selectAll->contentsMargins(), QMargins(10, 5, 10, 5));
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("uploadButton"))->text(), QStringLiteral("Upload to Fixtures"));
}

// State straight after construction, before any event loop runs: nothing is running, RDM is on,
// identify is off, and the cache, baseline and row devices are all empty.
void TestMainWindow::initialMembers()
{
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    QCOMPARE(a.stopRequested(), false);
    QCOMPARE(a.discoveryRunning(), false);
    QVERIFY(!a.discoveryClock().isValid());
    QCOMPARE(a.rdmEnabled(), true);
    QCOMPARE(a.rdmWasEnabled(), false);
    QCOMPARE(a.identifyEnabled(), false);
    FirmwarePageTestAccess firmware(a.firmwarePage());
    QCOMPARE(firmware.uploadFailed(), false);
    QCOMPARE(firmware.firmwareChildRunning(), false);
    QCOMPARE(a.lockState().utilityRunning, false);
    QCOMPARE(dp.reordering(), false);
    QCOMPARE(dp.showInfo(), true);
    QCOMPARE(firmware.lastDirectory(), QString());
    QVERIFY(a.cache().isEmpty());
    QVERIFY(dp.baseline().isEmpty());
    QVERIFY(dp.rowDevices().isEmpty());
    QCOMPARE(a.discovery()->parent(), &w);
    QCOMPARE(a.identify()->parent(), &w);
    // The engine's socket is first opened by the first discovery, once the event loop runs.
    QVERIFY(!a.boundDiscoverySocket(QStringLiteral("2.0.0.1")));
}

// The block ends the QSettings object, which writes its values out, before the window reads them
// at construction.
void TestMainWindow::storedSettingsRead()
{
    {
        QSettings s = store();
        s.setValue(settingskeys::showReorderInfoDialog(), false);
        s.setValue(settingskeys::lastDirectory(), QStringLiteral("/data/firmware"));
        s.setValue(settingskeys::debugMode(), true);
    }
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    QCOMPARE(dp.showInfo(), false);
    QCOMPARE(FirmwarePageTestAccess(a.firmwarePage()).lastDirectory(), QStringLiteral("/data/firmware"));
    // With debug mode stored as true, the logging button starts out reading "Exit Logging".
    QCOMPARE(a.loggingButton()->text(), QStringLiteral("Exit Logging"));
}

void TestMainWindow::closingStoresWidthsAndGeometry()
{
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    // Shown and exposed first, so the column widths and geometry set afterwards belong to a real
    // on-screen window.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Each visible column gets width 50 + c; for example, column 9 gets 59. The stretched column
    // 12 may not keep 62, so each column's stored value is checked against the width read just
    // before closing.
    for (int c : visibleColumns)
        dp.table()->setColumnWidth(c, 50 + c);
    w.resize(910, 730);
    w.move(120, 130);
    QList<int> widths;
    for (int c = 0; c < 16; ++c)
        widths << dp.table()->columnWidth(c);
    // Closing is what writes all sixteen widths, including the zeros of hidden columns, along with
    // the size and position.
    QVERIFY(w.close());

    QSettings s = store();
    for (int c = 0; c < 16; ++c) {
        QVERIFY2(s.contains(settingskeys::columnWidth(c)), qPrintable(settingskeys::columnWidth(c)));
        QCOMPARE(s.value(settingskeys::columnWidth(c)).toInt(), widths.at(c));
        if (!visibleColumns.contains(c))
            QCOMPARE(widths.at(c), 0);
        else if (c != stretchedColumn)
            QCOMPARE(widths.at(c), 50 + c);
    }
    QCOMPARE(s.value(settingskeys::windowSize()).toSize(), QSize(910, 730));
    QCOMPARE(s.value(settingskeys::windowPos()).toPoint(), QPoint(120, 130));
}

void TestMainWindow::nextWindowRestores()
{
    {
        // The first window is closed inside the block, so its stored values exist before the
        // second window is built; it is never shown.
        MainWindow w;
        MainWindowTestAccess a(w);
        DevicesPageTestAccess dp(w);
        for (int c : visibleColumns)
            dp.table()->setColumnWidth(c, 60 + 2 * c);
        w.resize(880, 690);
        w.move(140, 150);
        QVERIFY(w.close());
    }
    MainWindow again;
    MainWindowTestAccess a(again);
    DevicesPageTestAccess dp(again);
    QCOMPARE(again.size(), QSize(880, 690));
    QCOMPARE(again.pos(), QPoint(140, 150));
    // Column 0 was set to 60 + 2 * 0 = 60, and, for example, column 11 comes back as 82.
    QCOMPARE(dp.table()->columnWidth(0), 60);
    for (int c : visibleColumns) {
        if (c != stretchedColumn)
            QCOMPARE(dp.table()->columnWidth(c), 60 + 2 * c);
    }
    // Hidden columns stay hidden even though a width of 0 was stored for them.
    for (int c = 0; c < 16; ++c) {
        if (!visibleColumns.contains(c))
            QVERIFY(dp.table()->isColumnHidden(c));
    }
}

// Each row stores one unreadable or out-of-range value under one key, together with the size,
// position and column 0 width the window should end up with.
void TestMainWindow::unreadableSettingsGiveDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("column0");

    const QSize defSize(850, 700);
    const QPoint defPos(100, 100);
    // A stored 400 x 300 is below the minimum, so the window opens at its minimum of 700 x 480,
    // not at the default size.
    QTest::newRow("size below the minimum") << settingskeys::windowSize() << QVariant(QSize(400, 300))
                                            << QSize(700, 480) << defPos << 200;
    QTest::newRow("size no size") << settingskeys::windowSize() << QVariant(QStringLiteral("big")) << defSize
                                  << defPos << 200;
    QTest::newRow("position no point") << settingskeys::windowPos() << QVariant(QStringLiteral("left"))
                                       << defSize << defPos << 200;
    // A stored (0, 0) is a readable point and is kept, not replaced by the default (100, 100).
    QTest::newRow("position at the origin") << settingskeys::windowPos() << QVariant(QPoint(0, 0)) << defSize
                                            << QPoint(0, 0) << 200;
    QTest::newRow("width no number") << settingskeys::columnWidth(0) << QVariant(QStringLiteral("wide"))
                                     << defSize << defPos << 200;
    QTest::newRow("width negative") << settingskeys::columnWidth(0) << QVariant(-5) << defSize << defPos << 200;
    // A width stored as text that reads as a number is accepted, so column 0 becomes 321. Text
    // that is not a number, or a negative width, gives the default 200.
    QTest::newRow("width as text of a number") << settingskeys::columnWidth(0) << QVariant(QStringLiteral("321"))
                                               << defSize << defPos << 321;
}

void TestMainWindow::unreadableSettingsGiveDefaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QSize, size);
    QFETCH(QPoint, pos);
    QFETCH(int, column0);

    // The value is written before the window exists, because the window reads the store only in
    // its constructor.
    store().setValue(key, stored);
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    QCOMPARE(w.size(), size);
    QCOMPARE(w.pos(), pos);
    QCOMPARE(dp.table()->columnWidth(0), column0);
}

void TestMainWindow::storedPlaceOffTheScreen_data()
{
    // A null QVariant means the key is not written at all.
    QTest::addColumn<QVariant>("pos");  // invalid: absent
    QTest::addColumn<QVariant>("size"); // invalid: absent
    QTest::addColumn<QPoint>("expectedPos");
    QTest::addColumn<QSize>("expectedSize");

    const QSize defSize(850, 700);
    QTest::newRow("far to the bottom right")
        << QVariant(QPoint(50000, 50000)) << QVariant() << QPoint(100, 100) << defSize;
    QTest::newRow("far to the top left")
        << QVariant(QPoint(-3000, -3000)) << QVariant(QSize(900, 720)) << QPoint(100, 100) << defSize;
    // Cut to the screen (this run's screen: 1920 x 1080).
    QTest::newRow("largest size") << QVariant() << QVariant(QSize(2147483647, 2147483647)) << QPoint(0, 0)
                                  << QSize(1920, 1080);
    QTest::newRow("largest size, far off") << QVariant(QPoint(50000, 50000))
                                           << QVariant(QSize(2147483647, 2147483647)) << QPoint(100, 100) << defSize;
    // Stored at x = 1500 with a width of 880, the right edge is 2380, past 1920. The window is
    // moved left to 1920 - 880 = 1040, and y and the size are kept.
    QTest::newRow("over the right edge")
        << QVariant(QPoint(1500, 200)) << QVariant(QSize(880, 690)) << QPoint(1040, 200) << QSize(880, 690);
}

// A stored place that does not fit the screen: the window lies on it.
void TestMainWindow::storedPlaceOffTheScreen()
{
    QFETCH(QVariant, pos);
    QFETCH(QVariant, size);
    QFETCH(QPoint, expectedPos);
    QFETCH(QSize, expectedSize);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected rows hard-code a 1920 x 1080 available area, so this check fails first on any
    // other screen.
    QCOMPARE(screen, QRect(0, 0, 1920, 1080));
    if (pos.isValid())
        store().setValue(settingskeys::windowPos(), pos);
    if (size.isValid())
        store().setValue(settingskeys::windowSize(), size);

    MainWindow w;
    MainWindowTestAccess a(w);
    QCOMPARE(w.pos(), expectedPos);
    QCOMPARE(w.size(), expectedSize);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The place as the settings keep it: the corner and the window's size.
    QVERIFY(screen.contains(QRect(w.pos(), w.size())));
    // Showing the window lets its first discovery start; it is stopped before the window is
    // destroyed.
    QVERIFY(settleFirstDiscovery(a));
}

void TestMainWindow::progressReportSetsButtonText()
{
    MainWindow w;
    MainWindowTestAccess a(w);
    // The signal is emitted directly, with no discovery running, and the button text is built from
    // the two numbers: (3, 12) gives "Stop Discovery 3/12".
    emit a.discovery()->discoveryProgressUpdated(3, 12);
    QCOMPARE(a.discoverRdmButton()->text(), QStringLiteral("Stop Discovery 3/12"));
}

void TestMainWindow::remainingCharactersLabel()
{
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    // The window must be shown, or isVisible stays false even after the delegate's editingStarted
    // signal.
    w.show();
    MaxLengthDelegate* d = dp.nameLengthDelegate();
    emit d->editingStarted();
    QVERIFY(dp.remainingCharsLabel()->isVisible());
    // The label shows the count exactly as the delegate reports it, so 41 becomes "Remaining
    // characters: 41".
    emit d->remainingCharactersChanged(41);
    QCOMPARE(dp.remainingCharsLabel()->text(), QStringLiteral("Remaining characters: 41"));
    emit d->editingFinished();
    QVERIFY(dp.remainingCharsLabel()->isHidden());
}

void TestMainWindow::setFilePathReadsOnlyNewText()
{
    MainWindow w;
    auto* path = w.findChild<QLineEdit*>(QStringLiteral("firmwarePathEdit"));
    // Counts textChanged emissions on the path field.
    QSignalSpy changed(path, &QLineEdit::textChanged);
    w.setFilePath(QStringLiteral("/data/Spot 300 v1.2.3.alf"));
    QCOMPARE(path->text(), QStringLiteral("/data/Spot 300 v1.2.3.alf"));
    QCOMPARE(changed.size(), 1);
    // Setting the same path a second time leaves the count at 1, so an unchanged path causes no
    // further textChanged signal.
    w.setFilePath(QStringLiteral("/data/Spot 300 v1.2.3.alf"));
    QCOMPARE(changed.size(), 1);
}

CORVANE_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
