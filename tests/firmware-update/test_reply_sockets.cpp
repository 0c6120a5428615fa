// The drain before each upload block, and the bounded receive of the poll and
// of a block's reply wait, over simulated sockets and clocks: no network, and
// time passes only as the simulated traffic says.
#include <QtTest>

#include "reply-sockets.h"
#include "test-main.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

// A run of datagrams on one socket: `count` arrivals `interval` apart from
// `first` (microseconds from the start; stale ones before it), each counted by
// the receive's caller as `step`.
struct Run {
    qint64 first = 0;
    qint64 interval = 0;
    qint64 count = 1;
    ReceiveStep step = ReceiveStep::Pass;
    bool stamped = true; // the system gives arrival times
};

// "[socket@]at:step" per datagram, milliseconds, step m (miss), p (pass) or
// d (done); "[socket@]every:first:interval:count[:unstamped]" for a run
// passed over. Socket 0 when none is named.
std::vector<std::vector<Run>> traffic(const QStringList& specs, int sockets)
{
    std::vector<std::vector<Run>> out(std::size_t(qMax(sockets, 1)));
    for (QString spec : specs) {
        std::size_t socket = 0;
        if (spec.contains('@')) {
            socket = std::size_t(spec.section('@', 0, 0).toInt());
            spec = spec.section('@', 1);
        }
        const QStringList f = spec.split(':');
        auto micro = [](const QString& ms) { return qRound64(ms.toDouble() * 1000); };
        Run run;
        if (f[0] == QLatin1String("every")) {
            run = {micro(f[1]), micro(f[2]), f[3].toLongLong(), ReceiveStep::Pass, f.value(4) != "unstamped"};
        } else {
            const ReceiveStep step = f[1] == QLatin1String("m")   ? ReceiveStep::Miss
                                     : f[1] == QLatin1String("d") ? ReceiveStep::Done
                                                                  : ReceiveStep::Pass;
            run = {micro(f[0]), 0, 1, step, true};
        }
        if (socket >= out.size())
            out.resize(socket + 1);
        out[socket].push_back(run);
    }
    return out;
}

// Sockets that behave as the system's do: a wait returns the first socket in
// the order asked that already holds a datagram, else the first to receive
// one within the wait; a read takes 5 us.
class SimulatedSockets : public ReplySource {
public:
    explicit SimulatedSockets(const std::vector<std::vector<Run>>& traffic)
        : traffic_(traffic), taken_(traffic.size(), 0)
    {
    }

    std::uint64_t wallClockMicroseconds() override { return kWallBase + now_; }
    std::uint64_t monotonicMicroseconds() override { return kMonotonicBase + now_; }
    int waitReadable(const std::size_t* sockets, std::size_t count, unsigned milliseconds) override
    {
        const qint64 deadline = now_ + qint64(milliseconds) * 1000;
        int best = -1;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t s = sockets[k];
            if (!pending(s))
                continue;
            if (next(s) <= now_)
                return int(k);
            if (best < 0 || next(s) < next(sockets[best]))
                best = int(k);
        }
        if (best < 0 || next(sockets[best]) > deadline) {
            now_ = deadline;
            ++timeouts_;
            return -1;
        }
        now_ = next(sockets[best]);
        return best;
    }
    netplat::Received receive(std::size_t s, std::uint8_t* buffer, std::size_t size) override
    {
        netplat::Received r;
        if (!pending(s) || next(s) > now_) {
            r.status = netplat::ReceiveStatus::TimedOut;
            return r;
        }
        for (std::size_t i = 0; i < size; ++i)
            zeroed_ = zeroed_ && buffer[i] == 0;
        std::memset(buffer, 0xAA, size);
        const Run& run = runOf(s);
        r.status = netplat::ReceiveStatus::Received;
        r.length = qMin(size, std::size_t(36));
        r.arrivalUs = run.stamped ? std::uint64_t(qint64(kWallBase) + next(s)) : 0;
        lastSocket_ = s;
        lastStep_ = run.step;
        ++taken_[s];
        now_ += 5;
        return r;
    }

    qint64 taken(std::size_t s) const { return taken_[s]; }
    qint64 takenAll() const
    {
        qint64 n = 0;
        for (qint64 t : taken_)
            n += t;
        return n;
    }
    int timeouts() const { return timeouts_; }
    // What the caller makes of the datagram just received, and where it came.
    ReceiveStep stepOfLast() const { return lastStep_; }
    std::size_t socketOfLast() const { return lastSocket_; }
    // Every datagram of a bounded receive lands in a zeroed buffer.
    bool buffersZeroed() const { return zeroed_; }

    bool pending(std::size_t s) const { return taken_[s] < total(s); }
    // Arrival of the first datagram left unread on the socket.
    qint64 next(std::size_t s) const
    {
        qint64 k = taken_[s];
        for (const Run& run : traffic_[s]) {
            if (k < run.count)
                return run.first + k * run.interval;
            k -= run.count;
        }
        return std::numeric_limits<qint64>::max();
    }

private:
    qint64 total(std::size_t s) const
    {
        qint64 n = 0;
        for (const Run& run : traffic_[s])
            n += run.count;
        return n;
    }
    const Run& runOf(std::size_t s) const
    {
        qint64 k = taken_[s];
        for (const Run& run : traffic_[s]) {
            if (k < run.count)
                return run;
            k -= run.count;
        }
        return traffic_[s].back();
    }

    static constexpr std::uint64_t kWallBase = 1700000000000000ull;
    static constexpr std::uint64_t kMonotonicBase = 5000000ull;
    std::vector<std::vector<Run>> traffic_;
    std::vector<qint64> taken_;
    qint64 now_ = 0;
    int timeouts_ = 0;
    std::size_t lastSocket_ = 0;
    ReceiveStep lastStep_ = ReceiveStep::Pass;
    bool zeroed_ = true;
};

const QString kEndless = QStringLiteral("1000000");

} // namespace

class TestReplySockets : public QObject {
    Q_OBJECT
private slots:
    void drain_data();
    void drain();
    void receive_data();
    void receive();
};

void TestReplySockets::drain_data()
{
    QTest::addColumn<int>("sockets");
    QTest::addColumn<QStringList>("datagrams");
    QTest::addColumn<QList<int>>("taken"); // datagrams the drain reads, per socket
    // 20 stale ones (-2 to -0.1 ms), then every 0.1 ms without a quiet gap:
    // the drain ends at the first that arrived more than 1 ms after it began
    // (at 1.1 ms), the 32nd.
    QTest::newRow("traffic without a quiet gap") << 1 << QStringList{"every:-2:0.1:" + kEndless} << QList<int>{32};
    QTest::newRow("stale replies, then quiet") << 1 << QStringList{"every:-5:0.1:30"} << QList<int>{30};
    QTest::newRow("a stale reply on a second socket while the first is busy")
        << 2 << QStringList{"0@every:-2:0.1:" + kEndless, "1@every:-0.5:0.1:1"} << QList<int>{32, 1};
    QTest::newRow("a busy limited-broadcast listener beside a quiet source socket")
        << 3 << QStringList{"1@every:-0.3:0.05:1", "2@every:-2:0.1:" + kEndless} << QList<int>{0, 1, 32};
    // A system without arrival times: the 250 ms bound ends it, at the
    // datagram that arrived at 250 ms (the 2521st).
    QTest::newRow("no arrival times") << 1 << QStringList{"every:-2:0.1:" + kEndless + ":unstamped"}
                                      << QList<int>{2521};
    // Frames longer than a reply every 2 ms: a quiet gap ends the drain before any is read.
    QTest::newRow("a flood with gaps") << 1 << QStringList{"every:1.5:2:" + kEndless} << QList<int>{0};
}

void TestReplySockets::drain()
{
    QFETCH(int, sockets);
    QFETCH(QStringList, datagrams);
    QFETCH(QList<int>, taken);
    SimulatedSockets simulated(traffic(datagrams, sockets));
    const std::size_t read = drainReplies(simulated, std::size_t(sockets));
    for (int s = 0; s < sockets; ++s) {
        QCOMPARE(simulated.taken(std::size_t(s)), qint64(taken.at(s)));
        // Nothing that arrived before the drain began is left.
        QVERIFY(!simulated.pending(std::size_t(s)) || simulated.next(std::size_t(s)) >= 0);
    }
    QCOMPARE(qint64(read), simulated.takenAll());
}

void TestReplySockets::receive_data()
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
    // 20000 datagrams queued on the source socket (100 ms of reads) and the
    // reply waiting on a listener: the second wait looks at the listener first.
    QTest::newRow("a reply behind a busy socket is read in the next wait")
        << 1 << 50 << QStringList{"0@every:-1:0:20000", "1@-0.5:d"} << 2 << 0 << true;
}

void TestReplySockets::receive()
{
    QFETCH(int, misses);
    QFETCH(int, waitMs);
    QFETCH(QStringList, datagrams);
    QFETCH(int, taken);
    QFETCH(int, timeouts);
    QFETCH(bool, done);

    const std::vector<std::vector<Run>> runs = traffic(datagrams, 1);
    SimulatedSockets simulated(runs);
    std::uint8_t buffer[36];
    int calls = 0;
    const bool ended = receiveBounded(simulated, runs.size(), unsigned(misses), unsigned(waitMs), buffer,
                                      sizeof buffer, [&](std::size_t from, const netplat::Received& got) {
                                          ++calls;
                                          if (from != simulated.socketOfLast() || got.length != sizeof buffer)
                                              return ReceiveStep::Done;
                                          return simulated.stepOfLast();
                                      });
    QCOMPARE(simulated.takenAll(), qint64(taken));
    QCOMPARE(calls, taken);
    QCOMPARE(simulated.timeouts(), timeouts);
    QCOMPARE(ended, done);
    QVERIFY(simulated.buffersZeroed());
}

CORVANE_TEST_MAIN_CORE(TestReplySockets)
#include "test_reply_sockets.moc"
