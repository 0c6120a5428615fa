#pragma once

#include "net-platform.h"

#include <cstddef>
#include <cstdint>

class Console;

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

    // Discards what reached the sockets before now: every datagram that
    // arrived before the drain began, and what follows within 1 ms of quiet.
    void drain();

private:
    netplat::Socket sockets_[3] = {netplat::kNoSocket, netplat::kNoSocket, netplat::kNoSocket};
    std::size_t count_ = 0;
    std::size_t limitedIndex_ = 3;
    std::uint32_t network_ = 0;
    std::uint32_t netmask_ = 0;
    std::size_t turn_ = 0;
};
