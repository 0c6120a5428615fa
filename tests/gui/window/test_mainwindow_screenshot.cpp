// Pictures of both tabs of the real window after a discovery of twelve
// simulated fixtures, for a person to look at (kept under the build folder,
// CORVANE_SCREENSHOT_DIR). Nothing is compared pixel by pixel.
#include <QDir>
#include <QtTest>

#include "modal-answerer.h"
#include "test-main.h"
#include "window-rig.h"

using namespace windowrig;

class TestMainWindowScreenshot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bothTabs();

private:
    bool save(MainWindow& w, const QString& name);

    RigClient rig;
    ModalAnswerer answerer;
    const QString dir = QStringLiteral(CORVANE_SCREENSHOT_DIR);
};

void TestMainWindowScreenshot::initTestCase()
{
    REQUIRE_WINDOW_RIG(rig);
    QVERIFY(QDir().mkpath(dir));
}

bool TestMainWindowScreenshot::save(MainWindow& w, const QString& name)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile::remove(path);
    if (!w.grab().save(path, "PNG"))
        return false;
    const QImage written(path);
    qInfo("%s", qPrintable(path));
    return !written.isNull() && written.size() == w.size() * w.devicePixelRatio();
}

void TestMainWindowScreenshot::bothTabs()
{
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(QTest::qWaitFor([&a] { return a.discoveryClock().isValid(); }, 10000));
    QVERIFY(waitIdle(a));
    QVERIFY(deviceRows(dp.table()) > 0);
    // Two rows selected, as a user would have them.
    for (const char* ip : {"2.0.0.11", "2.0.0.15"}) {
        const int row = rowOfIp(dp.table(), QString::fromLatin1(ip));
        if (row >= 0)
            dp.table()->selectRow(row);
    }
    QVERIFY(save(w, QStringLiteral("mainwindow-rdm-devices.png")));

    a.tabBar()->setCurrentIndex(1);
    QCOMPARE(a.pageStack()->currentIndex(), 1);
    QVERIFY(save(w, QStringLiteral("mainwindow-firmware-update.png")));
}

CORVANE_TEST_MAIN(TestMainWindowScreenshot)
#include "test_mainwindow_screenshot.moc"
