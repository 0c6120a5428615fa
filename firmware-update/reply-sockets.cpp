#include "reply-sockets.h"

#include "artnet-socket.h"
#include "console.h"

#include <cstring>

namespace {
constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
// A drain ends when the sockets fall quiet for this long...
constexpr unsigned kDrainQuietMs = 1;
// ... or at the first datagram that arrived this long after it began: a busy
// line, not a stale reply.
constexpr std::uint64_t kDrainLateUs = 1000;
// A last bound, for a system that gives no arrival times.
constexpr std::uint64_t kDrainLimitUs = 250000;
// Hundreds of fixtures answer a poll at once, to whichever socket they
// choose: each socket asks for room for all of them.
constexpr int kReceiveBufferBytes = 1 << 20;

std::uint32_t hostOrder(std::uint32_t networkOrder)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(&networkOrder);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

netplat::Socket openListener(std::uint32_t address, Console& console, const char* tail)
{
    netplat::Socket s = netplat::openUdp();
    if (s != netplat::kNoSocket && !netplat::bindUdp(s, address, ARTNET_PORT)) {
        netplat::closeSocket(s);
        s = netplat::kNoSocket;
    }
    if (s == netplat::kNoSocket) {
        char text[16];
        formatAddress(address, text);
        console.err("Error: cannot receive broadcast replies on %s: %s%s\n", text,
                    netplat::errorText(netplat::lastError()).c_str(), tail);
    }
    return s;
}
} // namespace

bool ReplySockets::open(std::uint32_t source, const ReplyListen& listen, Console& console)
{
    close();
    // Every socket that reads replies keeps their arrival times and asks for the large buffer.
    const auto add = [this](netplat::Socket s) {
        netplat::enableArrivalTimes(s);
        netplat::setReceiveBuffer(s, kReceiveBufferBytes);
        sockets_[count_] = s;
        return count_++;
    };
    const netplat::Socket unicast = open_udp_socket(source, console);
    if (unicast == netplat::kNoSocket)
        return false;
    add(unicast);
    // A socket bound to any address hears every broadcast itself; a /32
    // address has no network to hear broadcasts from. A /31 link (point to
    // point) has no broadcast address of its own, but the limited broadcast
    // reaches it from the peer.
    const std::uint32_t hostPart = hostOrder(~listen.netmask);
    if (source == 0 || listen.netmask == 0 || hostPart == 0)
        return true;
    if (hostPart >= 3 && listen.broadcast != 0 && listen.broadcast != source) {
        const netplat::Socket b = openListener(listen.broadcast, console, "; reading unicast replies only");
        if (b != netplat::kNoSocket)
            add(b);
    }
    const netplat::Socket l = openListener(kLimitedBroadcast, console, "");
    if (l != netplat::kNoSocket) {
        limitedIndex_ = add(l);
        network_ = source & listen.netmask;
        netmask_ = listen.netmask;
    }
    return true;
}

void ReplySockets::close()
{
    for (std::size_t i = 0; i < count_; ++i)
        netplat::closeSocket(sockets_[i]);
    for (netplat::Socket& s : sockets_)
        s = netplat::kNoSocket;
    count_ = 0;
    limitedIndex_ = kMaxReplySockets;
}

bool ReplySockets::senderAccepted(std::size_t i, std::uint32_t sender) const
{
    return i != limitedIndex_ || (sender & netmask_) == network_;
}

std::size_t drainReplies(ReplySource& source, std::size_t count)
{
    const std::uint64_t began = source.wallClockMicroseconds();
    const std::uint64_t limit = source.monotonicMicroseconds() + kDrainLimitUs;
    // Sockets still draining; one whose traffic has caught up with the drain is done.
    std::size_t active[kMaxReplySockets];
    std::size_t activeCount = 0;
    for (std::size_t i = 0; i < count && i < kMaxReplySockets; ++i)
        active[activeCount++] = i;
    std::uint8_t scratch[64];
    std::size_t read = 0;
    while (activeCount > 0 && source.monotonicMicroseconds() < limit) {
        const int ready = source.waitReadable(active, activeCount, kDrainQuietMs);
        if (ready < 0)
            break;
        // Over-long datagrams are read and dropped like any other.
        const netplat::Received r = source.receive(active[ready], scratch, sizeof scratch);
        if (r.status == netplat::ReceiveStatus::Received || r.status == netplat::ReceiveStatus::TooLong)
            ++read;
        const bool caughtUp = r.arrivalUs != 0 && r.arrivalUs > began + kDrainLateUs;
        if (r.status == netplat::ReceiveStatus::TimedOut || r.status == netplat::ReceiveStatus::Failed || caughtUp)
            active[ready] = active[--activeCount];
    }
    return read;
}

bool receiveBounded(ReplySource& source, std::size_t count, unsigned maxMisses, unsigned waitMs,
                    std::uint8_t* buffer, std::size_t size, const ReceiveTake& take)
{
    if (count > kMaxReplySockets)
        count = kMaxReplySockets;
    const std::uint64_t deadline = source.monotonicMicroseconds() + std::uint64_t(maxMisses) * waitMs * 1000;
    std::size_t turn = 0;
    unsigned misses = 0;
    while (misses < maxMisses && count > 0) {
        const std::uint64_t now = source.monotonicMicroseconds();
        if (now >= deadline)
            break;
        const std::uint64_t left = (deadline - now + 999) / 1000;
        std::size_t order[kMaxReplySockets];
        const std::size_t first = turn++ % count;
        for (std::size_t k = 0; k < count; ++k)
            order[k] = (first + k) % count;
        const int ready = source.waitReadable(order, count, left < waitMs ? unsigned(left) : waitMs);
        if (ready < 0) {
            ++misses;
            continue;
        }
        const std::size_t socket = order[ready];
        std::memset(buffer, 0, size);
        const netplat::Received got = source.receive(socket, buffer, size);
        switch (take(socket, got)) {
        case ReceiveStep::Miss:
            ++misses;
            break;
        case ReceiveStep::Pass:
            break;
        case ReceiveStep::Done:
            return true;
        }
    }
    return false;
}

namespace {
class PlatformSource : public ReplySource {
public:
    explicit PlatformSource(const ReplySockets& sockets) : sockets_(sockets) {}
    std::uint64_t wallClockMicroseconds() override { return netplat::wallClockMicroseconds(); }
    std::uint64_t monotonicMicroseconds() override { return netplat::monotonicMicroseconds(); }
    int waitReadable(const std::size_t* which, std::size_t count, unsigned milliseconds) override
    {
        netplat::Socket list[kMaxReplySockets];
        const std::size_t n = count < kMaxReplySockets ? count : kMaxReplySockets;
        for (std::size_t i = 0; i < n; ++i)
            list[i] = sockets_.at(which[i]);
        return netplat::waitReadable(list, n, milliseconds);
    }
    netplat::Received receive(std::size_t socket, std::uint8_t* buffer, std::size_t size) override
    {
        return netplat::receiveFrom(sockets_.at(socket), buffer, size);
    }

private:
    const ReplySockets& sockets_;
};
} // namespace

void ReplySockets::drain()
{
    PlatformSource source(*this);
    drainReplies(source, count_);
}

bool ReplySockets::receiveBounded(unsigned maxMisses, unsigned waitMs, std::uint8_t* buffer, std::size_t size,
                                  const ReceiveTake& take)
{
    PlatformSource source(*this);
    return ::receiveBounded(source, count_, maxMisses, waitMs, buffer, size, take);
}
