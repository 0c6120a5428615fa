/*
 * Discovers fixtures with one ArtPoll and decides which of them need the firmware. run_poll opens
 * the reply sockets, sends the packet from buildArtPoll, then passes each datagram through the
 * sender filter, the ArtPollReply check and the fixture-address check. Each accepted reply becomes
 * a FixtureRecord, is rated by decideUpgrade and reported once per fixture address. It is kept for
 * upload only when an upgrade is required, and compare_fixture_ip gives callers an order for that
 * list.
 */
#include "fixture-poll.h"

#include "artnet-header.h"
#include "artnet-socket.h"
#include "console.h"
#include "net-platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

// People's scripts read the reports; the window lists a fixture from its
// "Fixture detected:", "ip=", "longName=", "version=" and "upgradeStatus=" lines.

namespace {
constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
} // namespace

std::array<std::uint8_t, ARTPOLL_SIZE> buildArtPoll()
{
    std::array<std::uint8_t, ARTPOLL_SIZE> p{};
    writeArtNetHeader(p.data(), OP_POLL);
    // EstaMan and Oem both carry the maker's code low byte first.
    p[18] = MAKER_ESTA_CODE & 0xFF;
    p[19] = MAKER_ESTA_CODE >> 8;
    p[20] = MAKER_ESTA_CODE & 0xFF;
    p[21] = MAKER_ESTA_CODE >> 8;
    return p;
}

bool isArtPollReply(const std::uint8_t* data, std::size_t length)
{
    // At least 207 bytes means every offset read later, up to the MAC at 201..206, holds received
    // data rather than padding.
    return length >= POLL_REPLY_MIN_SIZE && hasArtNetHeader(data, OP_POLL_REPLY);
}

bool senderAccepted(std::uint32_t source, std::uint32_t mask, std::uint32_t destination, std::uint32_t sender)
{
    // A source of 0 skips the network test.
    if (source != 0 && (sender & mask) != (source & mask))
        return false;
    return (destination | mask) == kAllOnes || sender == destination;
}

bool fixtureAddressAccepted(std::uint32_t source, std::uint32_t mask, std::uint32_t address)
{
    return source == 0 || (address & mask) == (source & mask);
}

FixtureRecord makeFixtureRecord(const std::uint8_t* data, std::size_t length)
{
    FixtureRecord r{};
    // A reply of 207 to 238 bytes leaves the tail of the record zero.
    std::memcpy(r.data(), data, std::min(length, r.size()));
    // Zeroing the last byte of the text fields at 26, 44 and 108 keeps string reads at those
    // offsets inside the record.
    r[43] = 0;
    r[107] = 0;
    r[171] = 0;
    return r;
}

std::uint32_t fixtureAddress(const FixtureRecord& record)
{
    std::uint32_t a;
    // The bytes are copied in packet order, so the value stays in network byte order with no
    // conversion.
    std::memcpy(&a, record.data() + 10, 4);
    return a;
}

UpgradeStatus decideUpgrade(const AlfHeader& header, const FixtureRecord& r, bool ignoreVersion)
{
    // EstaMan is read low byte first, while the OEM code and the version are read high byte first.
    const std::uint16_t esta = static_cast<std::uint16_t>(r[24] | (r[25] << 8));
    const std::uint16_t oem = static_cast<std::uint16_t>((r[20] << 8) | r[21]);
    // A fixture whose OEM code equals the maker's code fits any file; any other OEM code must be
    // listed in the header.
    const bool fits = oem == MAKER_ESTA_CODE ||
                      std::find(header.oemCodes.begin(), header.oemCodes.end(), oem) != header.oemCodes.end();
    if (!header.valid || esta != MAKER_ESTA_CODE || !fits)
        return UpgradeStatus::Incompatible;
    const std::uint16_t fixtureVersion = static_cast<std::uint16_t>((r[16] << 8) | r[17]);
    // A header version of 0 forces an upgrade. With header 0x0203 and fixture 0x0202 an upgrade is
    // required; when they are equal the fixture is up to date.
    if (ignoreVersion || header.version == 0 || header.version > fixtureVersion)
        return UpgradeStatus::UpgradeRequired;
    return UpgradeStatus::UpToDate;
}

std::string formatFixtureReport(const FixtureRecord& r, const AlfHeader& header, UpgradeStatus status)
{
    char line[128];
    std::string text = "Fixture detected:\n";
    std::snprintf(line, sizeof line, "    ip=%d.%d.%d.%d\n", r[10], r[11], r[12], r[13]);
    text += line;
    std::snprintf(line, sizeof line, "    mac=%02x:%02x:%02x:%02x:%02x:%02x\n", r[201], r[202], r[203], r[204],
                  r[205], r[206]);
    text += line;
    std::snprintf(line, sizeof line, "    estaMan=0x%04x\n", r[24] | (r[25] << 8));
    text += line;
    std::snprintf(line, sizeof line, "    oemCode=0x%04x\n", (r[20] << 8) | r[21]);
    text += line;
    text += "    version=" + versionText(r[16], r[17]) + "\n";
    text += "    portName=" + printableText(reinterpret_cast<const char*>(r.data() + 26)) + "\n";
    text += "    longName=" + printableText(reinterpret_cast<const char*>(r.data() + 44)) + "\n";
    // Without a valid header the report has no upgradeStatus line.
    if (header.valid) {
        switch (status) {
        case UpgradeStatus::Incompatible:
            text += "    upgradeStatus=incompatible\n";
            break;
        case UpgradeStatus::UpToDate:
            text += "    upgradeStatus=up-to-date\n";
            break;
        case UpgradeStatus::UpgradeRequired:
            text += "    upgradeStatus=upgrade-required\n";
            break;
        }
    }
    return text;
}

bool compare_fixture_ip(const FixtureRecord& a, const FixtureRecord& b)
{
    auto key = [](const FixtureRecord& r) {
        return std::uint32_t(r[10]) | (std::uint32_t(r[11]) << 8) | (std::uint32_t(r[12]) << 16) |
               (std::uint32_t(r[13]) << 24);
    };
    return key(a) < key(b);
}

bool run_poll(std::uint32_t source, std::uint32_t mask, std::uint32_t destination, bool stopAtFirst,
              AlfHeader header, bool ignoreVersion, std::vector<FixtureRecord>& fixturesToUpdate, Console& console,
              const ReplyListen& listen)
{
    // The list is cleared before any early return, so a failed poll leaves it empty.
    fixturesToUpdate.clear();
    // Nodes that broadcast their replies are heard on the broadcast addresses.
    ReplySockets sockets;
    if (!sockets.open(source, listen, console))
        return false;
    // The poll may go to a broadcast destination, which needs SO_BROADCAST on the sending socket.
    if (!netplat::setBroadcast(sockets.main(), true)) {
        console.err("Error: failed to set SO_BROADCAST on socket\n");
        return false;
    }

    const auto poll = buildArtPoll();
    if (!send_udp_packet(sockets.main(), poll.data(), poll.size(), destination, ARTNET_PORT, console)) {
        console.err("    Error: Transmit failure.\n");
        return false;
    }
    // A time-out on every socket keeps a receive from blocking past one wait.
    for (std::size_t i = 0; i < sockets.count(); ++i) {
        if (!set_rx_timeout(sockets.at(i), POLL_RECEIVE_TIMEOUT_MS, console)) {
            console.err("    Error: Failed to set rx timeout\n");
            return false;
        }
    }

    // Only failed receives are misses; the same time on the clock bounds the
    // poll too, so steady traffic on the port cannot stretch it.
    std::set<std::uint32_t> seen;
    // Replies longer than 512 bytes come back TooLong and count as misses.
    std::uint8_t buffer[POLL_RECEIVE_SIZE];
    // With 300 misses of 10 ms each, the whole poll is bounded at 3000 ms.
    sockets.receiveBounded(POLL_MAX_FAILED_RECEIVES, POLL_RECEIVE_TIMEOUT_MS, buffer, sizeof buffer,
                           [&](std::size_t socket, const netplat::Received& got) {
        if (got.status != netplat::ReceiveStatus::Received)
            return ReceiveStep::Miss;
        // Checked first: on the limited-broadcast socket, only senders in the source's network
        // pass.
        if (!sockets.senderAccepted(socket, got.sender))
            return ReceiveStep::Pass;
        if (!senderAccepted(source, mask, destination, got.sender) || !isArtPollReply(buffer, got.length))
            return ReceiveStep::Pass;
        const FixtureRecord record = makeFixtureRecord(buffer, got.length);
        const std::uint32_t address = fixtureAddress(record);
        if (!fixtureAddressAccepted(source, mask, address)) {
            char from[16], named[16];
            formatAddress(got.sender, from);
            formatAddress(address, named);
            console.err("Error: reply from %s names the address %s outside the network, ignored\n", from, named);
            return ReceiveStep::Pass;
        }
        // The address check runs before the duplicate test, so a rejected address never enters the
        // set.
        const UpgradeStatus status = decideUpgrade(header, record, ignoreVersion);
        // The first reply per address wins; the same fixture heard again on another socket is
        // dropped silently.
        if (!seen.insert(address).second)
            return ReceiveStep::Pass;
        console.outText(formatFixtureReport(record, header, status));
        if (status == UpgradeStatus::UpgradeRequired)
            fixturesToUpdate.push_back(record);
        // stopAtFirst ends the poll at the first newly reported fixture, whatever its status.
        return stopAtFirst ? ReceiveStep::Done : ReceiveStep::Pass;
    });

    // Returns true even when no reply was heard.
    console.out("\n");
    return true;
}
