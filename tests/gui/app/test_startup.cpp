/*
 * Tests what a start of the application sets up: first-start defaults of the main window, the
 * style, font, palette, icons and style sheet, the logging switch that stores DebugMode and
 * restarts the program, saving the window's size and position, and how long the devices page's
 * RdmPatch lives. init clears the stored settings and replaces two appseams hooks. Every detached
 * start is recorded in `starts`, and any attempt to open a URL aborts. Button clicks run inside
 * the real event loop through clickLoggingButton, and ModalAnswerer answers the message boxes.
 * Tests that need an application of their own start this program again as a child, chosen by an
 * environment variable in main, and compare the lines it prints.
 */
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QtTest>

#include "main-window.h"
#include "app-seams.h"
#include "child-lines.h"
#include "devices-page-access.h"
#include "modal-answerer.h"
#include "rdm-patch.h"
#include "settings.h"
#include "startup.h"
#include "test-main.h"

namespace {
// Sees the application's quit request when it is delivered.
class QuitWatcher : public QObject {
public:
    // Filters events for the whole application. Only a Quit sent to the application object sets
    // the flag.
    QuitWatcher() { qApp->installEventFilter(this); }
    bool quitSeen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            quitSeen = true;
        // Never consumes the event, so a quit still reaches the application and ends its loop.
        return false;
    }
};

// Clicks the logging button from inside the application's event loop, as a
// user would. Returns the loop's result: 0 when the click asked the
// application to quit, 99 when the click returned without quitting.
int clickLoggingButton(QPushButton* button)
{
    QuitWatcher watcher;
    // A zero-delay timer makes the click happen inside the running loop, so its message boxes and
    // any quit request behave as they do for a user.
    QTimer::singleShot(0, button, [&watcher, button] {
        button->click();
        if (!watcher.quitSeen)
            QCoreApplication::exit(99);
    });
    // Only against a hang; the answer never depends on it.
    QTimer guard;
    guard.setSingleShot(true);
    // 98 is a result no test expects, so a hang shows up as a failed comparison instead of a stuck
    // run.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(98); });
    guard.start(120000);
    return QCoreApplication::exec();
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartDefaults();
    void applicationLook();
    void paletteTable_data();
    void paletteTable();
    void resourcesLoad();
    void styleSheetRules();
    void loggingSwitch_data();
    void loggingSwitch();
    void restartFailureKeepsRunning();
    void geometrySavedOnClose();
    void restartHandsOnTheArguments_data();
    void restartHandsOnTheArguments();
    void patchLivesWithTheApplication();

private:
    // One recorded call of the start hook: what a restart would have launched.
    struct Start {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    // Every start request of the current test, in the order made.
    QList<Start> starts;
    // What the recording hook returns, so a test can make a restart fail.
    bool startSucceeds = true;
};

void TestStartup::init()
{
    // Each test begins as a first start, with nothing stored, including the window's size and
    // position.
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    starts.clear();
    startSucceeds = true;
    // The hook captures `this`, so cleanup removes it before the fixture could be gone.
    appseams::setStartDetached([this](const QString& p, const QStringList& a, const QString& wd) {
        starts.append({p, a, wd});
        return startSucceeds;
    });
    // Any attempt to open a URL aborts the whole test program, so no test ever launches a desktop
    // viewer.
    appseams::setOpenUrl([](const QUrl&) {
        qFatal("a test must never open the log with a desktop application");
        return false;
    });
}

void TestStartup::cleanup()
{
    // Both hooks are cleared after each test. The start hook captures this fixture.
    appseams::setStartDetached({});
    appseams::setOpenUrl({});
}

void TestStartup::firstStartDefaults()
{
    const LoggingMode mode = readLoggingMode();
    QCOMPARE(mode.debugMode, false);
    // Nothing stored reads as logging off with a counter of 0.
    QCOMPARE(mode.counter, 0);

    MainWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Lumivex Rigwright 1.6.3"));
    // Default size and position when no geometry is stored.
    QCOMPARE(w.size(), QSize(850, 700));
    QCOMPARE(w.pos(), QPoint(100, 100));
    auto* logging = w.findChild<QPushButton*>(QStringLiteral("loggingButton"));
    QVERIFY(logging);
    QCOMPARE(logging->text(), QStringLiteral("Logging"));
}

void TestStartup::applicationLook()
{
    setUpApplicationLook(*qApp);
    // The exact sheet, including its double blanks, is compared as a string.
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QLineEdit::placeholder {  color: #cccccc;}"));
    // The style sheet wraps the style; look beneath it.
    qApp->setStyleSheet(QString());
    QCOMPARE(QByteArray(QApplication::style()->metaObject()->className()), QByteArray("QFusionStyle"));
    // Applied again after the sheet was cleared, so the font and icon checks see the complete
    // look.
    setUpApplicationLook(*qApp);
    QCOMPARE(QApplication::font().pointSize(), 14);
    QVERIFY(!QApplication::windowIcon().isNull());
}

void TestStartup::paletteTable_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");

    const QColor white(255, 255, 255);
    const QColor grey(127, 127, 127);
    // One role: its colour in the Active and Inactive groups and its optional Disabled colour.
    struct Row {
        QPalette::ColorRole role;
        const char* name;
        QColor colour;
        QColor disabled; // invalid: as in the other groups
    };
    const QList<Row> rows = {
        {QPalette::Window, "Window", QColor(53, 53, 53), QColor()},
        {QPalette::WindowText, "WindowText", white, grey},
        {QPalette::Base, "Base", QColor(25, 25, 25), QColor(40, 40, 40)},
        {QPalette::AlternateBase, "AlternateBase", QColor(53, 53, 53), QColor()},
        {QPalette::ToolTipBase, "ToolTipBase", white, QColor()},
        {QPalette::ToolTipText, "ToolTipText", white, QColor()},
        {QPalette::Text, "Text", white, grey},
        {QPalette::Button, "Button", QColor(53, 53, 53), QColor(40, 40, 40)},
        {QPalette::ButtonText, "ButtonText", white, grey},
        {QPalette::BrightText, "BrightText", QColor(255, 0, 0), QColor()},
        {QPalette::Link, "Link", QColor(42, 130, 218), QColor()},
        {QPalette::Highlight, "Highlight", QColor(42, 130, 218), QColor(80, 80, 80)},
        {QPalette::HighlightedText, "HighlightedText", QColor(0, 0, 0), grey},
    };
    const QList<QPair<QPalette::ColorGroup, const char*>> groups = {
        {QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}, {QPalette::Disabled, "disabled"}};
    for (const Row& r : rows) {
        for (const auto& g : groups) {
            // Disabled uses its own colour when one is given. For example, WindowText is white in
            // the active and inactive groups and (127, 127, 127) when disabled, while Window stays
            // (53, 53, 53) in all three.
            const QColor colour = g.first == QPalette::Disabled && r.disabled.isValid() ? r.disabled : r.colour;
            // Thirteen roles times three groups give 39 rows, named like "disabled Text".
            QTest::addRow("%s %s", g.second, r.name) << int(g.first) << int(r.role) << colour;
        }
    }
}

void TestStartup::paletteTable()
{
    QFETCH(int, group);
    QFETCH(int, role);
    QFETCH(QColor, colour);
    const QPalette p = darkPalette();
    const QBrush brush = p.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role));
    // Each brush must be a solid, fully opaque colour, not a gradient or a texture.
    QCOMPARE(brush.style(), Qt::SolidPattern);
    QCOMPARE(brush.color(), colour);
    QCOMPARE(brush.color().alpha(), 255);

    // The application's palette after setup must match the same table as darkPalette.
    setUpApplicationLook(*qApp);
    QCOMPARE(QApplication::palette().color(QPalette::ColorGroup(group), QPalette::ColorRole(role)), colour);
}

void TestStartup::resourcesLoad()
{
    QImageReader ico(QStringLiteral(":/res/icons/logo.ico"));
    QVERIFY2(ico.canRead(), qPrintable(ico.errorString()));
    // Six images, and all of them must be square, have an alpha channel and be listed largest
    // first.
    QCOMPARE(ico.imageCount(), 6);
    QList<int> sizes;
    for (int i = 0; i < ico.imageCount(); ++i) {
        QVERIFY(ico.jumpToImage(i));
        const QImage img = ico.read();
        QVERIFY(!img.isNull());
        QCOMPARE(img.width(), img.height());
        QVERIFY(img.hasAlphaChannel());
        sizes << img.width();
    }
    QCOMPARE(sizes, (QList<int>{256, 128, 64, 48, 32, 16}));

    // The icon's own directory: a Windows icon (type 1) whose every image has 32 bits per pixel.
    QFile icoFile(QStringLiteral(":/res/icons/logo.ico"));
    QVERIFY(icoFile.open(QIODevice::ReadOnly));
    const QByteArray icoBytes = icoFile.readAll();
    // Reads a 16-bit little-endian value at a byte offset into the icon file.
    const auto le16 = [&icoBytes](int at) {
        return int(uchar(icoBytes.at(at))) | int(uchar(icoBytes.at(at + 1))) << 8;
    };
    // A 6-byte header plus six 16-byte directory entries must be present before any read.
    QVERIFY(icoBytes.size() >= 6 + 6 * 16);
    // The header holds a reserved 0, type 1 (icon) and an image count of 6.
    QCOMPARE(le16(0), 0);
    QCOMPARE(le16(2), 1);
    QCOMPARE(le16(4), 6);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(le16(6 + 16 * i + 6), 32);

    for (const char* png : {":/res/icons/dropdown.png", ":/res/icons/identify-on.png", ":/res/icons/identify-off.png"}) {
        const QImage img(QString::fromLatin1(png));
        QVERIFY2(!img.isNull(), png);
        // Each dropdown and identify icon must be 50 by 50 pixels.
        QCOMPARE(img.size(), QSize(50, 50));
    }

    QFile qss(QStringLiteral(":/res/ui-colors.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    const QByteArray sheet = qss.readAll();
    QVERIFY(sheet.contains("QMainWindow {"));
    QVERIFY(sheet.contains("image: url(:/res/icons/dropdown.png);"));
}

void TestStartup::styleSheetRules()
{
    QFile qss(QStringLiteral(":/res/ui-colors.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly | QIODevice::Text));
    QString sheet = QString::fromUtf8(qss.readAll());
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));

    // Each rule as "selectors { property: value; ... }" with blanks evened out.
    QStringList rules;
    // Matches selector text up to "{" and a body without nested braces. Text between rules becomes
    // part of the next rule's selectors.
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QStringList selectors;
        // Splits the selectors at commas and evens out the blanks inside each selector.
        for (const QString& s : m.captured(1).split(','))
            selectors << s.simplified();
        QStringList properties;
        // Splits the declarations at semicolons and skips blank pieces, such as the one after a
        // final ";".
        for (const QString& d : m.captured(2).split(';', Qt::SkipEmptyParts)) {
            if (d.trimmed().isEmpty())
                continue;
            // Splits only at the first colon, so "image: url(:/res/icons/dropdown.png)" keeps its
            // inner colon in the value.
            const int colon = int(d.indexOf(':'));
            properties << d.left(colon).trimmed() + ": " + d.mid(colon + 1).simplified();
        }
        // Rebuilt as "a, b { p: v; q: w }", the form the expected list uses.
        rules << selectors.join(", ") + " { " + properties.join("; ") + " }";
    }

    const QStringList expected = {
        "QMainWindow { background-color: #2E3440; color: #D8DEE9; "
        "font-family: \"Segoe UI\", \"Helvetica Neue\", Arial, sans-serif; font-size: 14px }",
        "QTabBar::tab { background: #4C566A; color: #D8DEE9; padding: 10px 20px; border: 1px solid #3B4252; "
        "border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px; margin-right: 2px }",
        "QTabBar::tab:selected { background: #D8DEE9; color: #2E3440; font-weight: bold }",
        "QTabBar::tab:hover { background: #81A1C1; color: #2E3440 }",
        "QPushButton { background-color: #81A1C1; border: none; color: #2E3440; padding: 8px 16px; "
        "border-radius: 8px; font-weight: bold }",
        "QPushButton:hover { background-color: #88C0D0 }",
        "QPushButton:disabled { background-color: #4C566A }",
        "QPushButton:pressed { background-color: #5E81AC; color: #ECEFF4 }",
        "QComboBox { background-color: #434C5E; border: 1px solid #3B4252; border-radius: 1px; padding: 0px; "
        "color: #D8DEE9 }",
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right }",
        "QComboBox::drop-down:button { image: url(:/res/icons/dropdown.png); width: 30px }",
        "QLineEdit { background-color: #434C5E; border: 1px solid #3B4252; border-radius: 4px; color: #D8DEE9 }",
        "QLineEdit::placeholder { color: #A3BE8C }",
        "QTableWidget { background-color: #3B4252; gridline-color: #4C566A; color: #D8DEE9; border: none; "
        "selection-background-color: #81A1C1; selection-color: #2E3440; alternate-background-color: #434C5E }",
        "QTableWidget::item { border-bottom: 1px solid #4C566A }",
        "QTableWidget::item:disabled { color: #4C566A }",
        "QTableWidget::item:selected { background-color: #81A1C1; color: #2E3440 }",
        "QHeaderView::section { background-color: #2e3440; color: #D8DEE9; padding: 3px; border: 1px solid #3B4252 }",
        "QTableWidget QTableCornerButton::section { background-color: #2e3440; border: 1px solid #3B4252 }",
        "QTableWidget QHeaderView { background-color: #2e3440 }",
        "QHeaderView::section::horizontal { border-top-left-radius: 4px; border-top-right-radius: 4px }",
        "QProgressBar { border: 1px solid #3B4252; border-radius: 4px; text-align: center; "
        "background-color: #434C5E; color: #ECEFF4 }",
        "QProgressBar::chunk { background-color: #A3BE8C; width: 20px }",
        "QTableWidget QScrollBar:vertical { background: #3B4252; width: 12px; margin: 0px 0px 0px 0px; "
        "border: none; border-radius: 12px }",
        "QTableWidget QScrollBar::handle:vertical { background: #535353; min-height: 20px; border-radius: 3px }",
        "QTableWidget QScrollBar::add-line:vertical, QTableWidget QScrollBar::sub-line:vertical { "
        "background: none; height: 0px; subcontrol-position: top; subcontrol-origin: margin }",
        "QTableWidget QScrollBar:horizontal { background: #3B4252; height: 12px; margin: 0px 0px 0px 0px; "
        "border: none; border-radius: 12px }",
        "QTableWidget QScrollBar::handle:horizontal { background: #535353; min-width: 20px; border-radius: 3px }",
        "QTableWidget QScrollBar::add-line:horizontal, QTableWidget QScrollBar::sub-line:horizontal { "
        "background: none; width: 0px; subcontrol-position: left; subcontrol-origin: margin }",
        "QTableWidget QScrollBar::add-page:horizontal, QTableWidget QScrollBar::sub-page:horizontal { "
        "background: none }",
    };
    // The count is checked before the per-rule comparison, so a missing rule cannot go unnoticed.
    // Each rule must then appear in the same order as in the file.
    QCOMPARE(rules.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rules.at(i), expected.at(i));
}

void TestStartup::loggingSwitch_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("answer"); // NoButton: dismissed with Escape
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("restarts");

    // Turning logging on asks Yes or No. Turning it off shows only Close.
    const int yesNo = int(QMessageBox::Yes | QMessageBox::No);
    const int closeOnly = int(QMessageBox::Close);
    // Turning logging on restarts only after Yes. Turning it off restarts even when the box is
    // dismissed.
    QTest::newRow("on: Yes") << false << int(QMessageBox::Yes) << "Enable Logging Mode" << yesNo << true;
    QTest::newRow("on: No") << false << int(QMessageBox::No) << "Enable Logging Mode" << yesNo << false;
    QTest::newRow("on: box closed") << false << int(QMessageBox::NoButton) << "Enable Logging Mode" << yesNo << false;
    QTest::newRow("off: Close") << true << int(QMessageBox::Close) << "Disable Logging Mode" << closeOnly << true;
    QTest::newRow("off: box closed") << true << int(QMessageBox::NoButton) << "Disable Logging Mode" << closeOnly << true;
}

void TestStartup::loggingSwitch()
{
    QFETCH(bool, stored);
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(int, buttons);
    QFETCH(bool, restarts);

    // Stored before the window is built, because the button's text comes from this setting.
    QSettings(settingsOrganisation(), settingsApplication()).setValue(QStringLiteral("DebugMode"), stored);
    MainWindow w;
    auto* logging = w.findChild<QPushButton*>(QStringLiteral("loggingButton"));
    QCOMPARE(logging->text(), stored ? QStringLiteral("Exit Logging") : QStringLiteral("Logging"));

    ModalAnswerer answerer;
    // Queues the answer for the next message box that appears during the click.
    answerer.answer(QMessageBox::StandardButton(answer));
    const int rc = clickLoggingButton(logging);

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, title);
    QCOMPARE(int(answerer.seen().first().buttons), buttons);
    // No default button, so Enter alone cannot pick an answer.
    QCOMPARE(answerer.seen().first().defaultButton, QMessageBox::NoButton);
    if (!stored)
        QVERIFY(answerer.seen().first().text.endsWith(QStringLiteral("\n\nDo you want to enable logging mode?")));

    // A restart asks the application to quit (0). Otherwise the click returns while the loop is
    // still running (99).
    QCOMPARE(rc, restarts ? 0 : 99);
    QSettings settings(settingsOrganisation(), settingsApplication());
    if (restarts) {
        // The stored mode is flipped only when a restart is made; otherwise it stays as it was.
        QCOMPARE(settings.value(QStringLiteral("DebugMode")).toBool(), !stored);
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts.first().program, QCoreApplication::applicationFilePath());
        // The restart gets the current arguments without the program name, in the same working
        // directory.
        QCOMPARE(starts.first().arguments, QCoreApplication::arguments().mid(1));
        QCOMPARE(starts.first().workingDirectory, QDir::currentPath());
    } else {
        QCOMPARE(settings.value(QStringLiteral("DebugMode")).toBool(), stored);
        QVERIFY(starts.isEmpty());
    }
}

void TestStartup::restartFailureKeepsRunning()
{
    // The recording hook now reports the restart as failed.
    startSucceeds = false;
    MainWindow w;
    auto* logging = w.findChild<QPushButton*>(QStringLiteral("loggingButton"));
    ModalAnswerer answerer;
    // Answers are used in order: Yes to the prompt, then Ok to the warning that follows the failed
    // start.
    answerer.answer(QMessageBox::Yes);
    answerer.answer(QMessageBox::Ok);
    // 99: the application keeps running after the failed restart.
    QCOMPARE(clickLoggingButton(logging), 99);
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Warning"));
    QCOMPARE(starts.size(), 1);
    // The new mode stays stored even though the restart failed.
    QCOMPARE(QSettings(settingsOrganisation(), settingsApplication()).value(QStringLiteral("DebugMode")).toBool(), true);
}

void TestStartup::geometrySavedOnClose()
{
    {
        MainWindow w;
        w.resize(900, 720);
        w.move(130, 140);
        // Closing stores the size and position. The block destroys this window before the next one
        // reads them.
        w.close();
    }
    MainWindow again;
    QCOMPARE(again.size(), QSize(900, 720));
    QCOMPARE(again.pos(), QPoint(130, 140));
}

namespace {
// Runs this test program again as a child in the same private folder; the
// child does what `role` names and prints what it saw.
QStringList runChild(const QString& role, const QStringList& arguments)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_STARTUP_CHILD"), role);
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(QDir::currentPath());
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // A timeout, a crash or a nonzero exit gives an empty list, which fails the caller's
    // comparison, and the child's standard error is logged as a warning.
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning() << "child failed:" << child.readAllStandardError();
        return {};
    }
    return printedLines(child);
}

// Child: switches logging on in a window of a run started with the arguments
// it was given, and prints what the restart would start.
int restartChild(int argc, char** argv)
{
    // The child builds its own application from the arguments it was started with, so the restart
    // sees those arguments.
    QApplication app(argc, argv);
    // Prints the program, each argument and the directory instead of starting anything, in the
    // order the parent expects.
    appseams::setStartDetached([](const QString& program, const QStringList& arguments, const QString& wd) {
        printLine(QStringLiteral("program=") + program);
        for (const QString& argument : arguments)
            printLine(QStringLiteral("argument=") + argument);
        printLine(QStringLiteral("dir=") + wd);
        return true;
    });
    // Opening a URL only reports failure, so the child never launches a viewer.
    appseams::setOpenUrl([](const QUrl&) { return false; });
    MainWindow w;
    ModalAnswerer answerer;
    answerer.answer(QMessageBox::Yes);
    // With Yes answered, the loop is expected to end with 0.
    const int rc = clickLoggingButton(w.findChild<QPushButton*>(QStringLiteral("loggingButton")));
    printLine(QStringLiteral("loop=%1").arg(rc));
    return 0;
}

// Child: the change object of a window's devices page across the window's
// and the application's lifetime.
int patchChild(int argc, char** argv)
{
    // A guarded pointer that becomes null once the object is deleted, so it can be checked after
    // the application is gone.
    QPointer<RdmPatch> first;
    {
        QApplication app(argc, argv);
        // Created on the heap and deleted inside the application's block, so its destruction
        // happens while the application still exists.
        auto* window = new MainWindow;
        const DevicesPageTestAccess page(window);
        first = page.patch();
        // Apply and the IP dialog send through this one object.
        printLine(QStringLiteral("same=%1").arg(window->findChildren<RdmPatch*>() == QList<RdmPatch*>{first.data()}));
        printLine(QStringLiteral("owned by the page=%1").arg(first->parent() == page.page()));
        // Prints at the moment of deletion whether the application object still exists.
        QObject::connect(first.data(), &QObject::destroyed, [] {
            printLine(QStringLiteral("destroyed, application there=%1").arg(QCoreApplication::instance() != nullptr));
        });
        delete window;
    }
    // Prints whether the guarded pointer became null once the application's block ended.
    printLine(QStringLiteral("after the application, gone=%1").arg(first.isNull()));
    return 0;
}
} // namespace

void TestStartup::restartHandsOnTheArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    // A path containing blanks must reach the restart as a single argument.
    QTest::newRow("firmware path") << QStringList{QStringLiteral("/data/Spot 300 v1.2.3.alf")};
    // The third argument is not ASCII and must come through unchanged.
    QTest::newRow("path and two more") << QStringList{QStringLiteral("fw.alf"), QStringLiteral("second one"),
                                                      QStringLiteral("dritte-\u00e4")};
}

void TestStartup::restartHandsOnTheArguments()
{
    QFETCH(QStringList, arguments);
    // Expected order: the program, each argument, the directory, and the loop's result 0.
    QStringList expected{QStringLiteral("program=") + QCoreApplication::applicationFilePath()};
    for (const QString& argument : arguments)
        expected << QStringLiteral("argument=") + argument;
    expected << QStringLiteral("dir=") + QDir::currentPath() << QStringLiteral("loop=0");
    QCOMPARE(runChild(QStringLiteral("restart"), arguments), expected);
    // The child stored logging on, and the parent must read that value from the settings it shares
    // with the child.
    QCOMPARE(QSettings(settingsOrganisation(), settingsApplication()).value(QStringLiteral("DebugMode")).toBool(), true);
}

void TestStartup::patchLivesWithTheApplication()
{
    const QStringList expected{QStringLiteral("same=1"), QStringLiteral("owned by the page=1"),
                               QStringLiteral("destroyed, application there=1"),
                               QStringLiteral("after the application, gone=1")};
    // The patch must be destroyed while the application still exists and be gone after it.
    QCOMPARE(runChild(QStringLiteral("patch"), {}), expected);
}

int main(int argc, char** argv)
{
    // Child roles are handled before isolation and before any application object exists, because
    // each child builds its own.
    const QByteArray child = qgetenv("CORVANE_STARTUP_CHILD");
    if (child == "restart")
        return restartChild(argc, argv);
    if (child == "patch")
        return patchChild(argc, argv);
    testenv::isolate();
    QApplication app(argc, argv);
    // Fixes the screen resolution at 96 DPI, so size and font checks do not depend on the display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStartup tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_startup.moc"
