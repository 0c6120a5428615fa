#pragma once

#include "net-platform.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class Console;

// What draining needs of the sockets and the clocks: ReplySockets gives the
// platform's, a test its own.
class DrainSource {
public:
    virtual ~DrainSource() = default;
    virtual std::uint64_t wallClockMicroseconds() = 0; // the clock of arrival times
    virtual std::uint64_t monotonicMicroseconds() = 0;
    // Waits up to milliseconds for one of the sockets (indices) to become
    // readable: its position in `sockets`, or -1.
    virtual int waitReadable(const std::size_t* sockets, std::size_t count, unsigned milliseconds) = 0;
    virtual netplat::Received receive(std::size_t socket) = 0;
};

// Discards what reached sockets 0..count-1 before now: every datagram that
// arrived before the drain began. A socket is done when it falls quiet for
// 1 ms or at the first datagram that arrived more than 1 ms after the drain
// began (a busy line, not a stale reply); without arrival times, 250 ms
// bound the whole drain. Returns the number of datagrams read.
std::size_t drainReplies(DrainSource& source, std::size_t count);

// What one datagram of a bounded receive counts as: a miss, passed over
// without one, or the end of the receive.
enum class ReceiveStep { Miss, Pass, Done };

// What a bounded receive needs of the sockets and the clock: ReplySockets
// gives the platform's, a test its own.
class ReceiveSource {
public:
    virtual ~ReceiveSource() = default;
    virtual std::uint64_t monotonicMicroseconds() = 0;
    // As ReplySockets::waitReadableUntil.
    virtual int waitReadableUntil(std::uint64_t deadline, unsigned slice) = 0;
    virtual netplat::Received receive(std::size_t socket, std::uint8_t* buffer, std::size_t size) = 0;
};

// Called with each datagram received and the socket it came on; the datagram
// is in the buffer handed to receiveBounded.
using ReceiveTake = std::function<ReceiveStep(std::size_t socket, const netplat::Received& got)>;

// Waits for datagrams, waitMs at a time, until `maxMisses` waits have run out
// or datagrams counted as misses (the count is never reset), or `take` says
// Done; and for no longer than maxMisses x waitMs on the clock, so that
// datagrams passed over cannot stretch it. Each datagram is received into
// `buffer`, zeroed first. True when `take` ended it.
bool receiveBounded(ReceiveSource& source, unsigned maxMisses, unsigned waitMs, std::uint8_t* buffer,
                    std::size_t size, const ReceiveTake& take);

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

    // Waits up to milliseconds for a datagram on any socket, starting the
    // search at another socket each time so that a busy one cannot starve
    // the others; the index of a readable socket, or -1.
    int waitReadable(unsigned milliseconds);

    // The same for at most `slice` milliseconds and never past `deadline` (on
    // the monotonic clock, in microseconds): kPastDeadline once it has passed.
    static constexpr int kPastDeadline = -2;
    int waitReadableUntil(std::uint64_t deadline, unsigned slice);

    // drainReplies over these sockets.
    void drain();
    // receiveBounded over these sockets.
    bool receiveBounded(unsigned maxMisses, unsigned waitMs, std::uint8_t* buffer, std::size_t size,
                        const ReceiveTake& take);

private:
    netplat::Socket sockets_[3] = {netplat::kNoSocket, netplat::kNoSocket, netplat::kNoSocket};
    std::size_t count_ = 0;
    std::size_t limitedIndex_ = 3;
    std::uint32_t network_ = 0;
    std::uint32_t netmask_ = 0;
    std::size_t turn_ = 0;
};
