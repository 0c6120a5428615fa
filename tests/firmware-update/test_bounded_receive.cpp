// The bounded receive of the poll and of an upload block's reply wait, over
// a simulated socket and clock: no network, and time passes only as the
// simulated traffic says.
#include <QtTest>

#include "reply-sockets.h"
#include "test-main.h"

#include <cstring>
#include <vector>

namespace {

// One datagram: when it arrives (microseconds from the start) and what the
// receive's caller makes of it.
struct Datagram {
    qint64 at = 0;
    ReceiveStep step = ReceiveStep::Pass;
};

class SimulatedSocket : public ReceiveSource {
public:
    explicit SimulatedSocket(const std::vector<Datagram>& traffic) : traffic_(traffic) {}

    std::uint64_t monotonicMicroseconds() override { return kBase + now_; }
    int waitReadableUntil(std::uint64_t deadline, unsigned slice) override
    {
        const qint64 end = qint64(deadline - kBase);
        if (now_ >= end)
            return ReplySockets::kPastDeadline;
        const qint64 left = (end - now_ + 999) / 1000;
        const qint64 wait = qMin(left, qint64(slice)) * 1000;
        if (taken_ < traffic_.size() && traffic_[taken_].at <= now_ + wait) {
            now_ = qMax(now_, traffic_[taken_].at);
            return 0;
        }
        now_ += wait;
        ++timeouts_;
        return -1;
    }
    netplat::Received receive(std::size_t, std::uint8_t* buffer, std::size_t size) override
    {
        for (std::size_t i = 0; i < size; ++i)
            zeroed_ = zeroed_ && buffer[i] == 0;
        std::memset(buffer, 0xAA, size);
        netplat::Received r;
        r.status = netplat::ReceiveStatus::Received;
        r.length = size;
        ++taken_;
        return r;
    }

    // What the caller makes of the datagram just received.
    ReceiveStep stepOfLast() const { return traffic_[taken_ - 1].step; }
    int taken() const { return int(taken_); }
    int timeouts() const { return timeouts_; }
    bool buffersZeroed() const { return zeroed_; }

private:
    static constexpr std::uint64_t kBase = 5000000ull;
    std::vector<Datagram> traffic_;
    std::size_t taken_ = 0;
    int timeouts_ = 0;
    bool zeroed_ = true;
    qint64 now_ = 0;
};

// "at:step" per datagram, milliseconds, step m (miss), p (pass) or d (done);
// "every:first:interval:count" for a run of datagrams passed over.
std::vector<Datagram> traffic(const QStringList& specs)
{
    std::vector<Datagram> out;
    for (const QString& spec : specs) {
        const QStringList f = spec.split(':');
        if (f[0] == QLatin1String("every")) {
            for (int i = 0; i < f[3].toInt(); ++i)
                out.push_back({qint64(f[1].toDouble() * 1000) + qint64(i) * f[2].toInt() * 1000, ReceiveStep::Pass});
            continue;
        }
        const ReceiveStep step = f[1] == QLatin1String("m")   ? ReceiveStep::Miss
                                 : f[1] == QLatin1String("d") ? ReceiveStep::Done
                                                              : ReceiveStep::Pass;
        out.push_back({qint64(f[0].toDouble() * 1000), step});
    }
    return out;
}

} // namespace

class TestBoundedReceive : public QObject {
    Q_OBJECT
private slots:
    void receive_data();
    void receive();
};

void TestBoundedReceive::receive_data()
{
    QTest::addColumn<int>("misses");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QStringList>("datagrams");
    QTest::addColumn<int>("taken");    // datagrams received
    QTest::addColumn<int>("timeouts"); // waits that ran out
    QTest::addColumn<bool>("done");

    // The poll: 300 waits of 10 ms.
    QTest::newRow("poll, nothing arrives") << 300 << 10 << QStringList{} << 0 << 300 << false;
    QTest::newRow("poll, failed receives count with the waits")
        << 300 << 10 << QStringList{"5:m", "15:m", "25:p"} << 3 << 298 << false;
    // Datagrams passed over every 10 ms: the 3 s on the clock end it, not the
    // misses (the last one arrives long after).
    QTest::newRow("poll, steady traffic passed over")
        << 300 << 10 << QStringList{"every:5:10:1000"} << 300 << 1 << false;
    QTest::newRow("poll, stopped at the first fixture")
        << 300 << 10 << QStringList{"40:p", "50:d", "60:p"} << 2 << 3 << true;
    // An upload block's reply wait: 1, 40 or 150 waits of 50 ms.
    QTest::newRow("middle block, no reply") << 1 << 50 << QStringList{} << 0 << 1 << false;
    QTest::newRow("middle block, a reply after the wait") << 1 << 50 << QStringList{"51:d"} << 0 << 1 << false;
    QTest::newRow("first block, the reply in the third wait") << 40 << 50 << QStringList{"120:d"} << 1 << 2 << true;
    QTest::newRow("misses are never reset")
        << 3 << 50 << QStringList{"1:m", "2:p", "3:m", "4:p", "5:m", "6:d"} << 5 << 0 << false;
    QTest::newRow("a wait that ran out and a failed receive add up")
        << 3 << 50 << QStringList{"60:m", "200:d"} << 1 << 2 << false;
    // Others' datagrams every 10 ms for a middle block: 50 ms on the clock.
    QTest::newRow("middle block, other traffic passed over")
        << 1 << 50 << QStringList{"every:5:10:100"} << 5 << 1 << false;
}

void TestBoundedReceive::receive()
{
    QFETCH(int, misses);
    QFETCH(int, waitMs);
    QFETCH(QStringList, datagrams);
    QFETCH(int, taken);
    QFETCH(int, timeouts);
    QFETCH(bool, done);

    SimulatedSocket socket(traffic(datagrams));
    std::uint8_t buffer[36];
    int calls = 0;
    const bool ended = receiveBounded(socket, unsigned(misses), unsigned(waitMs), buffer, sizeof buffer,
                                      [&](std::size_t from, const netplat::Received& got) {
                                          ++calls;
                                          if (from != 0 || got.length != sizeof buffer)
                                              return ReceiveStep::Done;
                                          return socket.stepOfLast();
                                      });
    QCOMPARE(socket.taken(), taken);
    QCOMPARE(calls, taken);
    QCOMPARE(socket.timeouts(), timeouts);
    QCOMPARE(ended, done);
    // Every datagram is received into a buffer zeroed first.
    QVERIFY(socket.buffersZeroed());
}

CORVANE_TEST_MAIN_CORE(TestBoundedReceive)
#include "test_bounded_receive.moc"
