#include <QtTest>

#include "discovery-timing.h"
#include "test-main.h"

using namespace discovery;

// When discovery repeats a request and when it gives it up, as plain numbers.
class TestDiscoveryTiming : public QObject {
    Q_OBJECT
private slots:
    void schedule_data();
    void schedule();
    void tableStepFlushesOnce();
};

void TestDiscoveryTiming::schedule_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<qint64>("previousSendMs");
    QTest::addColumn<qint64>("due");
    QTest::addColumn<qint64>("wake");
    const int ipProg = int(Step::IpProg), tod = int(Step::TodControl), rdm = int(Step::Rdm);
    QTest::newRow("ArtIpProg, first repeat") << ipProg << qint64(0) << qint64(50) << qint64(50);
    QTest::newRow("ArtIpProg, 50 ms after a late send") << ipProg << qint64(371) << qint64(421) << qint64(421);
    QTest::newRow("ArtIpProg, give-up first") << ipProg << qint64(2980) << qint64(3030) << qint64(3000);
    QTest::newRow("RDM, first repeat") << rdm << qint64(0) << qint64(50) << qint64(50);
    QTest::newRow("RDM, give-up first") << rdm << qint64(2990) << qint64(3040) << qint64(3000);
    // After the AtcFlush an ArtTodRequest each second, the give-up at 10 s from the flush.
    QTest::newRow("table, first ArtTodRequest") << tod << qint64(0) << qint64(1000) << qint64(1000);
    QTest::newRow("table, a second after a late one") << tod << qint64(1003) << qint64(2003) << qint64(2003);
    QTest::newRow("table, last before the give-up") << tod << qint64(8950) << qint64(9950) << qint64(9950);
    QTest::newRow("table, give-up first") << tod << qint64(9002) << qint64(10002) << qint64(10000);
}

void TestDiscoveryTiming::schedule()
{
    QFETCH(int, step);
    QFETCH(qint64, previousSendMs);
    QTEST(repeatDueMs(Step(step), previousSendMs), "due");
    QTEST(nextWakeMs(Step(step), previousSendMs), "wake");
}

void TestDiscoveryTiming::tableStepFlushesOnce()
{
    // A second flush would restart the node's discovery of its line.
    QVERIFY(!isTodRequest(0));
    for (int send = 1; send <= 12; ++send)
        QVERIFY(isTodRequest(send));
}

CORVANE_TEST_MAIN_CORE(TestDiscoveryTiming)
#include "test_discovery_timing.moc"
