// The drain before each upload block, over simulated sockets and clocks: no
// network, and time passes only as the simulated traffic says.
#include <QtTest>

#include "reply-sockets.h"
#include "test-main.h"

#include <vector>

namespace {

// Datagrams on one socket: arrivals at `first` + i x `interval` microseconds,
// counted from the moment the drain begins (stale ones before it).
struct Traffic {
    qint64 first = 0;
    qint64 interval = 100;
    int count = 0;
    bool stamped = true; // the system gives arrival times
};

class SimulatedSockets : public DrainSource {
public:
    explicit SimulatedSockets(const std::vector<Traffic>& traffic) : traffic_(traffic), taken_(traffic.size(), 0) {}

    std::uint64_t wallClockMicroseconds() override { return kWallBase + now_; }
    std::uint64_t monotonicMicroseconds() override { return kMonotonicBase + now_; }
    int waitReadable(const std::size_t* sockets, std::size_t count, unsigned milliseconds) override
    {
        const qint64 deadline = now_ + qint64(milliseconds) * 1000;
        int best = -1;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t s = sockets[k];
            if (taken_[s] < traffic_[s].count && (best < 0 || next(s) < next(sockets[best])))
                best = int(k);
        }
        if (best < 0 || next(sockets[best]) > deadline) {
            now_ = deadline;
            return -1;
        }
        now_ = qMax(now_, next(sockets[best]));
        return best;
    }
    netplat::Received receive(std::size_t s) override
    {
        netplat::Received r;
        if (taken_[s] >= traffic_[s].count || next(s) > now_) {
            r.status = netplat::ReceiveStatus::TimedOut;
            return r;
        }
        r.status = netplat::ReceiveStatus::Received;
        r.length = 36;
        r.arrivalUs = traffic_[s].stamped ? std::uint64_t(qint64(kWallBase) + next(s)) : 0;
        ++taken_[s];
        now_ += 5; // a read takes a little time
        return r;
    }

    int taken(std::size_t s) const { return taken_[s]; }
    // Arrival of the first datagram left unread on the socket.
    qint64 next(std::size_t s) const { return traffic_[s].first + qint64(taken_[s]) * traffic_[s].interval; }

private:
    static constexpr std::uint64_t kWallBase = 1700000000000000ull;
    static constexpr std::uint64_t kMonotonicBase = 5000000ull;
    std::vector<Traffic> traffic_;
    std::vector<int> taken_;
    qint64 now_ = 0;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Traffic>)

class TestReplyDrain : public QObject {
    Q_OBJECT
private slots:
    void drain_data();
    void drain();
};

void TestReplyDrain::drain_data()
{
    QTest::addColumn<std::vector<Traffic>>("traffic");
    QTest::addColumn<QList<int>>("taken");   // datagrams the drain reads, per socket
    const int endless = 1000000;
    // 20 stale ones (-2000 to -100 us), then every 100 us without a quiet gap:
    // the drain ends at the first that arrived more than 1 ms after it began
    // (at 1100 us), the 32nd.
    QTest::newRow("traffic without a quiet gap") << std::vector<Traffic>{{-2000, 100, endless}} << QList<int>{32};
    QTest::newRow("stale replies, then quiet") << std::vector<Traffic>{{-5000, 100, 30}} << QList<int>{30};
    QTest::newRow("a stale reply on a second socket while the first is busy")
        << std::vector<Traffic>{{-2000, 100, endless}, {-500, 100, 1}} << QList<int>{32, 1};
    QTest::newRow("a busy limited-broadcast listener beside a quiet source socket")
        << std::vector<Traffic>{{0, 100, 0}, {-300, 50, 1}, {-2000, 100, endless}} << QList<int>{0, 1, 32};
    // A system without arrival times: the 250 ms bound ends it, at the
    // datagram that arrived at 250 ms (the 2521st).
    QTest::newRow("no arrival times") << std::vector<Traffic>{{-2000, 100, endless, false}} << QList<int>{2521};
    // Frames longer than a reply every 2 ms: a quiet gap ends the drain before any is read.
    QTest::newRow("a flood with gaps") << std::vector<Traffic>{{1500, 2000, endless}} << QList<int>{0};
}

void TestReplyDrain::drain()
{
    QFETCH(std::vector<Traffic>, traffic);
    QFETCH(QList<int>, taken);
    SimulatedSockets sockets(traffic);
    const std::size_t read = drainReplies(sockets, traffic.size());
    int total = 0;
    for (std::size_t s = 0; s < traffic.size(); ++s) {
        QCOMPARE(sockets.taken(s), taken.at(int(s)));
        total += taken.at(int(s));
        // Nothing that arrived before the drain began is left.
        QVERIFY(sockets.taken(s) == traffic[s].count || sockets.next(s) >= 0);
    }
    QCOMPARE(int(read), total);
}

CORVANE_TEST_MAIN_CORE(TestReplyDrain)
#include "test_reply_drain.moc"
