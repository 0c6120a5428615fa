#pragma once

// The utility's narrow view of the platform: sockets, the interface list and
// a sleep. net-platform-posix.cpp implements it; another platform's file can
// sit beside it. Addresses are IPv4 in network byte order, ports in host order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netplat {

using Socket = int;
constexpr Socket kNoSocket = -1;

// An IPv4 address from text as the system's classic reader takes it: "a.b.c.d",
// also "a", "a.b" and "a.b.c", each part decimal, octal ("010" is 8) or
// hexadecimal ("0x"); text it rejects gives all ones. Network order.
std::uint32_t addressFromText(const char* text);

// Socket start-up and clean-up (nothing to do on POSIX).
bool startSockets();
void stopSockets();

Socket openUdp();                                   // kNoSocket on failure
bool bindUdp(Socket s, std::uint32_t address, std::uint16_t port);
void closeSocket(Socket s);
bool setBroadcast(Socket s, bool on);
bool setReceiveTimeout(Socket s, unsigned milliseconds); // 0: no time-out
// Asks for a receive buffer of this many bytes (the system may give less).
bool setReceiveBuffer(Socket s, int bytes);

// Number of bytes sent, or -1.
long sendTo(Socket s, const void* data, std::size_t length, std::uint32_t address, std::uint16_t port);

enum class ReceiveStatus { Received, TimedOut, TooLong, Failed };
struct Received {
    ReceiveStatus status = ReceiveStatus::Failed;
    std::size_t length = 0;       // bytes in the buffer
    std::uint32_t sender = 0;     // IPv4 sender, 0 when not IPv4
    int errorCode = 0;            // the platform's error number on Failed
    std::uint64_t arrivalUs = 0;  // when the system took it in (wall clock), 0 when unknown
};

// Asks the system to stamp each datagram with its arrival time.
bool enableArrivalTimes(Socket s);

// One datagram, blocking as the receive time-out allows. A datagram longer
// than capacity fills the buffer, is dropped, and gives TooLong.
Received receiveFrom(Socket s, std::uint8_t* buffer, std::size_t capacity);

// Waits up to milliseconds for one of the sockets to become readable; the
// index of a readable socket, or -1 when none became readable in time.
int waitReadable(const Socket* sockets, std::size_t count, unsigned milliseconds);

// The last error number of a socket call, and its text.
int lastError();
std::string errorText(int error);

enum InterfaceFlags : unsigned { IfUp = 1, IfBroadcast = 2, IfLoopback = 4 };

struct Interface {
    std::string name;
    unsigned flags = 0;
    bool hasAddress = false;
    std::uint32_t address = 0;
    bool hasNetmask = false;
    std::uint32_t netmask = 0;
    bool hasBroadcast = false;
    std::uint32_t broadcast = 0;
};

// The machine's IPv4 interfaces in the system's order; false on failure
// (the error number is then in errno).
bool listInterfaces(std::vector<Interface>& list);

// Directed broadcast address of address in the network of netmask.
inline std::uint32_t directedBroadcast(std::uint32_t address, std::uint32_t netmask)
{
    return (address & netmask) | ~netmask;
}

// Microseconds on the monotonic clock, and a sleep measured on it.
std::uint64_t monotonicMicroseconds();
// Microseconds on the wall clock, the clock of arrival times.
std::uint64_t wallClockMicroseconds();
void sleepMicroseconds(std::uint64_t microseconds);

} // namespace netplat
