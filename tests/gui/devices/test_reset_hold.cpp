// Which rows of a fixture reset to its default network settings are held
// back: those of a list read before the reset, whatever entry shows it, until
// a discovery on that entry started after the reset files a new list.
#include <QtTest>

#include "reset-hold.h"
#include "test-main.h"

class TestResetHold : public QObject {
    Q_OBJECT
private slots:
    void heldRows_data();
    void heldRows();
    void fixturesAreHeldOneByOne();
};

void TestResetHold::heldRows_data()
{
    // Events, in order: "reset", "start E", "file E". The fixture is listed
    // by the entries A and B, both read before anything here.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("heldInA");
    QTest::addColumn<bool>("heldInB");

    QTest::newRow("nothing reset") << QStringList{"start A", "file A"} << false << false;
    QTest::newRow("reset, lists shown again from the cache") << QStringList{"reset"} << true << true;
    QTest::newRow("a discovery on A after the reset") << QStringList{"reset", "start A", "file A"} << false << true;
    QTest::newRow("a discovery on B after the reset") << QStringList{"reset", "start B", "file B"} << true << false;
    QTest::newRow("a discovery on A still running") << QStringList{"reset", "start A"} << true << true;
    QTest::newRow("started before the reset, filed after")
        << QStringList{"start A", "reset", "file A"} << true << true;
    QTest::newRow("started before the reset, then one after")
        << QStringList{"start A", "reset", "file A", "start A", "file A"} << false << true;
    // Switching RDM off drops a running discovery's list unfiled.
    QTest::newRow("a discovery after the reset whose list was dropped")
        << QStringList{"reset", "start A", "start A", "file A"} << false << true;
    QTest::newRow("a list filed without a start") << QStringList{"reset", "file A"} << true << true;
    QTest::newRow("reset again after the discovery")
        << QStringList{"reset", "start A", "file A", "reset"} << true << true;
}

void TestResetHold::heldRows()
{
    QFETCH(QStringList, events);
    QFETCH(bool, heldInA);
    QFETCH(bool, heldInB);

    const QString uid = QStringLiteral("7ff00000000b");
    ResetHolds holds;
    for (const QString& e : events) {
        if (e == QLatin1String("reset"))
            holds.hold(uid);
        else if (e.startsWith(QLatin1String("start ")))
            holds.discoveryStarting(e.mid(6));
        else if (e.startsWith(QLatin1String("file ")))
            holds.discoveryFiled(e.mid(5));
        else
            QFAIL(qPrintable(e));
    }
    QCOMPARE(holds.isHeld(uid, QStringLiteral("A")), heldInA);
    QCOMPARE(holds.isHeld(uid, QStringLiteral("B")), heldInB);
}

void TestResetHold::fixturesAreHeldOneByOne()
{
    ResetHolds holds;
    holds.hold(QStringLiteral("7ff00000000b"));
    holds.discoveryStarting(QStringLiteral("A"));
    // Reset while that discovery runs: its list does not know where this one went.
    holds.hold(QStringLiteral("7ff00000000c"));
    holds.discoveryFiled(QStringLiteral("A"));
    QVERIFY(!holds.isHeld(QStringLiteral("7ff00000000b"), QStringLiteral("A")));
    QVERIFY(holds.isHeld(QStringLiteral("7ff00000000c"), QStringLiteral("A")));
    QVERIFY(!holds.isHeld(QStringLiteral("7ff00000000d"), QStringLiteral("A")));
    // An empty UID names no fixture.
    holds.hold(QString());
    QVERIFY(!holds.isHeld(QString(), QStringLiteral("A")));
}

CORVANE_TEST_MAIN(TestResetHold)
#include "test_reset_hold.moc"
