// Where the window opens from a stored position and size: the rule over
// rectangles, without a window.
#include <QtTest>

#include <climits>

#include "test-main.h"
#include "window-placement.h"

using placement::Geometry;

Q_DECLARE_METATYPE(QList<QRect>)

namespace {
const QSize Minimum(700, 480);
const QRect Laptop(0, 0, 1920, 1080);
// A second screen to the laptop's right, taller, with a panel at its top.
const QRect Right(1920, 40, 2560, 1400);
} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void place_data();
    void place();
    void firstStart();
};

void TestWindowPlacement::place_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("storedPos");
    QTest::addColumn<QSize>("storedSize");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");

    const QList<QRect> one{Laptop};
    const QList<QRect> two{Laptop, Right};
    // Where it fits, as stored.
    QTest::newRow("fits") << one << QPoint(140, 150) << QSize(880, 690) << QPoint(140, 150) << QSize(880, 690);
    QTest::newRow("fits exactly") << one << QPoint(0, 0) << QSize(1920, 1080) << QPoint(0, 0) << QSize(1920, 1080);
    QTest::newRow("fits on the second screen")
        << two << QPoint(2000, 100) << QSize(900, 700) << QPoint(2000, 100) << QSize(900, 700);
    // Below the minimum: the window's minimum counts, and that fits.
    QTest::newRow("small") << one << QPoint(10, 10) << QSize(400, 300) << QPoint(10, 10) << Minimum;
    // Off every screen: the first start's place.
    QTest::newRow("far off") << one << QPoint(50000, 50000) << QSize(850, 700) << QPoint(100, 100)
                             << QSize(850, 700);
    QTest::newRow("far off to the top left")
        << one << QPoint(-3000, -3000) << QSize(850, 700) << QPoint(100, 100) << QSize(850, 700);
    QTest::newRow("just off the right edge")
        << one << QPoint(1920, 0) << QSize(850, 700) << QPoint(100, 100) << QSize(850, 700);
    // Partly on a screen: moved inside it.
    QTest::newRow("past the right edge")
        << one << QPoint(1500, 200) << QSize(850, 700) << QPoint(1070, 200) << QSize(850, 700);
    QTest::newRow("above the top left")
        << one << QPoint(-100, -50) << QSize(850, 700) << QPoint(0, 0) << QSize(850, 700);
    // Larger than the screen: cut to it.
    QTest::newRow("largest size") << one << QPoint(100, 100) << QSize(INT_MAX, INT_MAX) << QPoint(0, 0)
                                  << QSize(1920, 1080);
    QTest::newRow("largest size far off")
        << one << QPoint(50000, 50000) << QSize(INT_MAX, INT_MAX) << QPoint(100, 100) << QSize(850, 700);
    QTest::newRow("largest size from the far top left")
        << one << QPoint(-3000, -3000) << QSize(INT_MAX, INT_MAX) << QPoint(0, 0) << QSize(1920, 1080);
    // Across two screens: onto the one that holds most of it.
    QTest::newRow("mostly on the second screen")
        << two << QPoint(1700, 100) << QSize(900, 700) << QPoint(1920, 100) << QSize(900, 700);
    QTest::newRow("mostly on the first screen")
        << two << QPoint(1300, 100) << QSize(900, 700) << QPoint(1020, 100) << QSize(900, 700);
    QTest::newRow("above the second screen's panel")
        << two << QPoint(2500, 0) << QSize(900, 700) << QPoint(2500, 40) << QSize(900, 700);
    // A screen smaller than the minimum: the minimum stays, at its corner.
    QTest::newRow("screen below the minimum")
        << QList<QRect>{QRect(0, 0, 640, 400)} << QPoint(50, 50) << QSize(850, 700) << QPoint(0, 0) << Minimum;
    // Nothing to judge by: as stored.
    QTest::newRow("no screens") << QList<QRect>{} << QPoint(50000, 50000) << QSize(850, 700)
                                << QPoint(50000, 50000) << QSize(850, 700);
}

void TestWindowPlacement::place()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, storedPos);
    QFETCH(QSize, storedSize);
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);

    const Geometry placed = placement::place({storedPos, storedSize}, screens, Minimum);
    QCOMPARE(placed.pos, pos);
    QCOMPARE(placed.size, size);
}

void TestWindowPlacement::firstStart()
{
    const Geometry first = placement::firstStart();
    QCOMPARE(first.pos, QPoint(100, 100));
    QCOMPARE(first.size, QSize(850, 700));
}

CORVANE_TEST_MAIN_CORE(TestWindowPlacement)
#include "test_window_placement.moc"
