/*
 * Implements netplat on POSIX with BSD sockets, getifaddrs, poll and clock_gettime. Addresses go
 * straight into sin_addr.s_addr because callers already hold them in network order. receiveFrom
 * uses recvmsg to obtain the sender and, once enableArrivalTimes has been called, the kernel's
 * SO_TIMESTAMP arrival time. waitReadable and sleepMicroseconds both measure against absolute
 * monotonic deadlines, so interrupted calls resume without stretching the wait.
 */
#include "net-platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace netplat {

std::uint32_t addressFromText(const char* text)
{
    return static_cast<std::uint32_t>(::inet_addr(text));
}

bool startSockets() { return true; }
void stopSockets() {}

Socket openUdp()
{
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started with exec.
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return s < 0 ? kNoSocket : s;
}

bool bindUdp(Socket s, std::uint32_t address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    return ::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

void closeSocket(Socket s)
{
    if (s != kNoSocket)
        ::close(s);
}

bool setBroadcast(Socket s, bool on)
{
    const int value = on ? 1 : 0;
    return ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

bool setReceiveTimeout(Socket s, unsigned milliseconds)
{
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    // For 1500 ms this gives 1 s and 500000 µs; 0 gives a zero timeval, which SO_RCVTIMEO treats
    // as no time-out.
    tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool setReceiveBuffer(Socket s, int bytes)
{
    return ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

long sendTo(Socket s, const void* data, std::size_t length, std::uint32_t address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    return static_cast<long>(::sendto(s, data, length, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa));
}

bool enableArrivalTimes(Socket s)
{
    const int on = 1;
    return ::setsockopt(s, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on) == 0;
}

Received receiveFrom(Socket s, std::uint8_t* buffer, std::size_t capacity)
{
    Received r;
    sockaddr_in from{};
    iovec iov{buffer, capacity};
    // Room for exactly one timeval control message, aligned as the CMSG macros require.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(s, &msg, 0);
    if (n < 0) {
        r.errorCode = errno;
        // An expired SO_RCVTIMEO shows up as EAGAIN or EWOULDBLOCK and maps to TimedOut.
        r.status = (errno == EAGAIN || errno == EWOULDBLOCK) ? ReceiveStatus::TimedOut : ReceiveStatus::Failed;
        return r;
    }
    r.length = static_cast<std::size_t>(n);
    // The sender stays 0 unless the kernel filled in a full IPv4 address.
    if (msg.msg_namelen >= sizeof(sockaddr_in) && from.sin_family == AF_INET)
        r.sender = from.sin_addr.s_addr;
    // If several timestamp messages arrive, the last one read sets arrivalUs.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP && c->cmsg_len >= CMSG_LEN(sizeof(timeval))) {
            timeval tv{};
            std::memcpy(&tv, CMSG_DATA(c), sizeof tv);
            r.arrivalUs = std::uint64_t(tv.tv_sec) * 1000000u + std::uint64_t(tv.tv_usec);
        }
    // MSG_TRUNC in msg_flags means the datagram exceeded capacity; the kernel discards the excess.
    r.status = (msg.msg_flags & MSG_TRUNC) ? ReceiveStatus::TooLong : ReceiveStatus::Received;
    if (r.status == ReceiveStatus::TooLong)
        r.errorCode = EMSGSIZE;
    return r;
}

int waitReadable(const Socket* sockets, std::size_t count, unsigned milliseconds)
{
    // At most 8 sockets are watched; any beyond that are ignored.
    pollfd fds[8];
    if (count > 8)
        count = 8;
    for (std::size_t i = 0; i < count; ++i)
        fds[i] = pollfd{sockets[i], POLLIN, 0};
    const std::uint64_t deadline = monotonicMicroseconds() + std::uint64_t(milliseconds) * 1000;
    for (;;) {
        const std::uint64_t now = monotonicMicroseconds();
        // Rounds up, so 1 µs left becomes 1 ms rather than a zero-timeout poll.
        const int left = now >= deadline ? 0 : int((deadline - now + 999) / 1000);
        const int n = ::poll(fds, count, left);
        if (n > 0) {
            // Returns the lowest-index ready socket, so callers that rotate the order, as
            // receiveBounded does, avoid starving later sockets.
            for (std::size_t i = 0; i < count; ++i)
                if (fds[i].revents != 0)
                    return int(i);
        }
        // EINTR loops back with the remaining time recomputed; a timeout or any other error
        // returns -1.
        if (n == 0 || (n < 0 && errno != EINTR))
            return -1;
    }
}

int lastError() { return errno; }

std::string errorText(int error) { return std::strerror(error); }

bool listInterfaces(std::vector<Interface>& list)
{
    // Cleared first, so a getifaddrs failure returns an empty list.
    list.clear();
    ifaddrs* head = nullptr;
    if (::getifaddrs(&head) != 0)
        return false;
    for (ifaddrs* a = head; a; a = a->ifa_next) {
        // Only IPv4 entries; the system lists one entry per address.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        Interface i;
        if (a->ifa_name)
            i.name = a->ifa_name;
        if (a->ifa_flags & IFF_UP)
            i.flags |= IfUp;
        if (a->ifa_flags & IFF_BROADCAST)
            i.flags |= IfBroadcast;
        if (a->ifa_flags & IFF_LOOPBACK)
            i.flags |= IfLoopback;
        i.hasAddress = true;
        i.address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        if (a->ifa_netmask && a->ifa_netmask->sa_family == AF_INET) {
            i.hasNetmask = true;
            i.netmask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr;
        }
        if (i.flags & IfBroadcast) {
            if (a->ifa_broadaddr && a->ifa_broadaddr->sa_family == AF_INET) {
                i.hasBroadcast = true;
                i.broadcast = reinterpret_cast<const sockaddr_in*>(a->ifa_broadaddr)->sin_addr.s_addr;
            }
            // An address added without a broadcast address comes back with
            // none, 0, or its own address there: compute it from the mask.
            if ((!i.hasBroadcast || i.broadcast == 0 || i.broadcast == i.address) && i.hasNetmask) {
                i.hasBroadcast = true;
                i.broadcast = directedBroadcast(i.address, i.netmask);
            }
        }
        // Interfaces without IFF_BROADCAST keep hasBroadcast false.
        list.push_back(i);
    }
    ::freeifaddrs(head);
    return true;
}

std::uint64_t monotonicMicroseconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds are truncated to whole microseconds.
    return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
}

std::uint64_t wallClockMicroseconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
}

void sleepMicroseconds(std::uint64_t microseconds)
{
    timespec until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += static_cast<time_t>(microseconds / 1000000u);
    until.tv_nsec += static_cast<long>((microseconds % 1000000u) * 1000u);
    // Carries overflowing nanoseconds: 999000000 plus 2000000 becomes 1000000 with one second
    // added.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        until.tv_sec += 1;
    }
    // clock_nanosleep returns the error number directly rather than setting errno; the absolute
    // deadline makes an EINTR restart sleep only the time still remaining.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace netplat
