#pragma once

#include "net-platform.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class Console;

// The sockets a poll or an upload reads: the source socket and at most two
// listeners.
constexpr std::size_t kMaxReplySockets = 3;

// What draining and the bounded receive need of the sockets and the clocks:
// ReplySockets gives the platform's, a test its own. Sockets are indices.
class ReplySource {
public:
    virtual ~ReplySource() = default;
    virtual std::uint64_t wallClockMicroseconds() = 0; // the clock of arrival times
    virtual std::uint64_t monotonicMicroseconds() = 0;
    // Waits up to milliseconds for one of the sockets to become readable:
    // its position in `sockets`, or -1.
    virtual int waitReadable(const std::size_t* sockets, std::size_t count, unsigned milliseconds) = 0;
    // One datagram, as netplat::receiveFrom.
    virtual netplat::Received receive(std::size_t socket, std::uint8_t* buffer, std::size_t size) = 0;
};

// Discards what reached sockets 0..count-1 before now: every datagram that
// arrived before the drain began. A socket is done when it falls quiet for
// 1 ms or at the first datagram that arrived more than 1 ms after the drain
// began (a busy line, not a stale reply); without arrival times, 250 ms
// bound the whole drain. Returns the number of datagrams read.
std::size_t drainReplies(ReplySource& source, std::size_t count);

// What one datagram of a bounded receive counts as: a miss, passed over
// without one, or the end of the receive.
enum class ReceiveStep { Miss, Pass, Done };

// Called with each datagram received and the socket it came on; the datagram
// is in the buffer handed to receiveBounded.
using ReceiveTake = std::function<ReceiveStep(std::size_t socket, const netplat::Received& got)>;

// Waits for datagrams on sockets 0..count-1, waitMs at a time, until
// `maxMisses` waits have run out or datagrams counted as misses (the count is
// never reset), or `take` says Done; and for no longer than maxMisses x
// waitMs on the clock, so that datagrams passed over cannot stretch it. Each
// wait starts its search at another socket, so that a busy one cannot starve
// the others. Each datagram is received into `buffer`, zeroed first. True
// when `take` ended it.
bool receiveBounded(ReplySource& source, std::size_t count, unsigned maxMisses, unsigned waitMs,
                    std::uint8_t* buffer, std::size_t size, const ReceiveTake& take);

// Where the replies of the chosen interface's nodes can arrive besides the
// source address: its directed broadcast address and the limited broadcast
// address. Zero netmask: listen on the source address only.
struct ReplyListen {
    std::uint32_t broadcast = 0; // directed broadcast address of the interface
    std::uint32_t netmask = 0;   // the interface's own mask
};

// The sockets a poll or an upload reads: the one bound to the source address
// (which also sends) and a listener on each broadcast address. Each is bound to
// one destination address, so the system hands a datagram to one of them only.
class ReplySockets {
public:
    ReplySockets() = default;
    ReplySockets(const ReplySockets&) = delete;
    ReplySockets& operator=(const ReplySockets&) = delete;
    ~ReplySockets() { close(); }

    // Opens the source socket (false after its error line) and, with a
    // source address and a netmask, the listeners; a listener that cannot be
    // bound is reported and left out.
    bool open(std::uint32_t source, const ReplyListen& listen, Console& console);
    void close();

    netplat::Socket main() const { return sockets_[0]; }
    std::size_t count() const { return count_; }
    netplat::Socket at(std::size_t i) const { return sockets_[i]; }

    // Limited broadcasts come from every network of the machine: the
    // listener on 255.255.255.255 keeps the chosen interface's own senders.
    bool senderAccepted(std::size_t i, std::uint32_t sender) const;

    // drainReplies over these sockets.
    void drain();
    // receiveBounded over these sockets.
    bool receiveBounded(unsigned maxMisses, unsigned waitMs, std::uint8_t* buffer, std::size_t size,
                        const ReceiveTake& take);

private:
    netplat::Socket sockets_[kMaxReplySockets] = {netplat::kNoSocket, netplat::kNoSocket, netplat::kNoSocket};
    std::size_t count_ = 0;
    std::size_t limitedIndex_ = kMaxReplySockets;
    std::uint32_t network_ = 0;
    std::uint32_t netmask_ = 0;
};
