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
};

void TestDiscoveryTiming::schedule_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<qint64>("previousSendMs");
    QTest::addColumn<qint64>("due");
    QTest::addColumn<qint64>("wake");
    const int ipProg = int(Step::IpProg), tod = int(Step::TodControl), rdm = int(Step::Rdm);
    QTest::newRow("ArtIpProg, first repeat") << ipProg << 1 << qint64(0) << qint64(50) << qint64(50);
    QTest::newRow("ArtIpProg, 50 ms after a late send") << ipProg << 7 << qint64(371) << qint64(421) << qint64(421);
    QTest::newRow("ArtIpProg, give-up first") << ipProg << 60 << qint64(2980) << qint64(3030) << qint64(3000);
    QTest::newRow("RDM, first repeat") << rdm << 1 << qint64(0) << qint64(50) << qint64(50);
    QTest::newRow("RDM, give-up first") << rdm << 60 << qint64(2990) << qint64(3040) << qint64(3000);
    // The AtcFlush: 1 s, then 2 s, then 4 s after the send before, the give-up
    // at 10 s from the first.
    QTest::newRow("ArtTodControl, first repeat") << tod << 1 << qint64(0) << qint64(1000) << qint64(1000);
    QTest::newRow("ArtTodControl, second after a late first") << tod << 2 << qint64(1003) << qint64(3003)
                                                             << qint64(3003);
    QTest::newRow("ArtTodControl, third") << tod << 3 << qint64(3001) << qint64(7001) << qint64(7001);
    QTest::newRow("ArtTodControl, give-up before the fourth") << tod << 4 << qint64(7002) << qint64(15002)
                                                            << qint64(10000);
    QTest::newRow("ArtTodControl, far on") << tod << 40 << qint64(0) << (qint64(1000) << 30) << qint64(10000);
}

void TestDiscoveryTiming::schedule()
{
    QFETCH(int, step);
    QFETCH(int, repeat);
    QFETCH(qint64, previousSendMs);
    QTEST(repeatDueMs(Step(step), repeat, previousSendMs), "due");
    QTEST(nextWakeMs(Step(step), repeat, previousSendMs), "wake");
}

CORVANE_TEST_MAIN_CORE(TestDiscoveryTiming)
#include "test_discovery_timing.moc"
