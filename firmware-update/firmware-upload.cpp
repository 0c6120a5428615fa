/*
 * Sends a checked ALF image to one fixture block by block as Art-Net firmware master packets and
 * waits for a firmware reply to each. upload_firmware takes each block's kind and length from
 * blockKind and blockLength, builds its packet with buildFirmwareMaster and judges answers with
 * parseFirmwareReply. Each block gets up to three attempts, and each attempt drains stale replies,
 * sends and then waits for a bounded number of misses. A progress character is flushed per block,
 * and any block left unanswered or rejected ends the upload with status 1.
 */
#include "firmware-upload.h"

#include "artnet-header.h"
#include "artnet-socket.h"
#include "console.h"
#include "net-platform.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

// People's scripts read the progress and the success line; the window moves
// its bar with "blockCount=" and every "-", and ends it at "# Firmware
// uploaded successfully".

namespace {
constexpr unsigned kReplyWaitMs = 50;
constexpr unsigned kDrainTimeoutMs = 1;
constexpr std::uint64_t kPauseAfterBlockUs = 50000;
constexpr int kAttempts = 3;

// Misses allowed before an attempt counts as unanswered, passed to receiveBounded with waits of
// kReplyWaitMs each.
unsigned replyWaits(BlockKind kind)
{
    switch (kind) {
    case BlockKind::First:
        return 40;
    case BlockKind::Middle:
        return 1;
    case BlockKind::Last:
        return 150;
    }
    return 1;
}

char progressCharacter(BlockKind kind)
{
    switch (kind) {
    case BlockKind::First:
        return 'F';
    case BlockKind::Middle:
        return '-';
    case BlockKind::Last:
        return 'L';
    }
    return '?';
}

} // namespace

BlockKind blockKind(std::uint64_t index, std::uint64_t blockCount)
{
    // Index 0 is First even when blockCount is 1, so a one-block file never sends Last.
    if (index == 0)
        return BlockKind::First;
    return index + 1 == blockCount ? BlockKind::Last : BlockKind::Middle;
}

std::size_t blockLength(std::uint64_t index, std::uint32_t dataLength)
{
    const std::uint64_t size = alfExpectedFileSize(dataLength);
    // Blocks split the whole file, header included: with 1024-byte blocks, dataLength 1000 gives
    // size 3060, and block 2 starts at 2048 and carries 1012 bytes.
    const std::uint64_t start = index * FIRMWARE_BLOCK_SIZE;
    if (start >= size)
        return 0;
    return std::size_t(std::min<std::uint64_t>(FIRMWARE_BLOCK_SIZE, size - start));
}

std::vector<std::uint8_t> buildFirmwareMaster(BlockKind kind, std::uint64_t index, std::uint32_t dataLength,
                                              const std::uint8_t* data, std::size_t length)
{
    // Zero-filled, so a short last block is padded with zeros.
    std::vector<std::uint8_t> p(FIRMWARE_MASTER_SIZE, 0);
    writeArtNetHeader(p.data(), OP_FIRMWARE_MASTER);
    p[14] = static_cast<std::uint8_t>(kind);
    // Only the low byte of the index is sent, so block 256 carries 0 again.
    p[15] = static_cast<std::uint8_t>(index & 0xFF);
    // This sum cannot wrap, because check_alf_file refused any data length above
    // ALF_MAX_DATA_WORDS; it is sent high byte first, so dataLength 1000 gives 1530, written as 00
    // 00 05 FA.
    const std::uint32_t words = dataLength + ALF_HEADER_WORDS;
    p[16] = static_cast<std::uint8_t>(words >> 24);
    p[17] = static_cast<std::uint8_t>(words >> 16);
    p[18] = static_cast<std::uint8_t>(words >> 8);
    p[19] = static_cast<std::uint8_t>(words);
    std::memcpy(p.data() + 40, data, std::min(length, FIRMWARE_BLOCK_SIZE));
    return p;
}

FirmwareReply parseFirmwareReply(const std::uint8_t* data, std::size_t length)
{
    FirmwareReply r;
    // A wrong length or OpCode returns r as it was constructed.
    if (length != FIRMWARE_REPLY_SIZE || !hasArtNetHeader(data, OP_FIRMWARE_REPLY))
        return r;
    // The version's high byte must be 0 and its low byte at least 14.
    if (data[10] != 0 || data[11] < 14) {
        r.check = ReplyCheck::BadProtocolVersion;
        return r;
    }
    r.check = ReplyCheck::Reply;
    r.type = data[14];
    return r;
}

int upload_firmware(const AlfImage& image, std::uint32_t source, std::uint32_t fixture, Console& console,
                    const ReplyListen& listen)
{
    ReplySockets sockets;
    if (!sockets.open(source, listen, console))
        return 1;
    const netplat::Socket s = sockets.main();
    // lineEnds closes the progress line on standard output before the error line is written.
    auto fail = [&](const char* lineEnds) {
        console.out("%s", lineEnds);
        sockets.close();
        console.err("Error: Firmware upload failed.\n");
        return 1;
    };

    const AlfHeader& header = image.header;
    const std::uint64_t blockCount = alfBlockCount(header.data_length);
    console.out("    blockCount=%" PRIu64 "\n", blockCount);
    console.out("    progress=");

    for (std::uint64_t i = 0; i < blockCount; ++i) {
        const BlockKind kind = blockKind(i, blockCount);
        const std::size_t length = blockLength(i, header.data_length);
        const std::uint64_t offset = i * FIRMWARE_BLOCK_SIZE;
        // Only an image that does not match its header could fall short.
        if (offset + length > image.size) {
            console.err("    Error: failed to read data block from ALF file\n");
            return fail("\n");
        }
        console.out("%c", progressCharacter(kind));
        console.flush();
        const std::vector<std::uint8_t> packet =
            buildFirmwareMaster(kind, i, header.data_length, image.bytes.get() + offset, length);

        bool acknowledged = false;
        for (int attempt = 0; attempt < kAttempts && !acknowledged; ++attempt) {
            // A failed time-out setting or send uses up the attempt and is marked by '!' or 'T'.
            if (!set_rx_timeout(s, kDrainTimeoutMs, console)) {
                console.out("!");
                console.flush();
                continue;
            }
            // Replies that came too late for an earlier attempt or block.
            sockets.drain();
            set_rx_timeout(s, 0, console);
            if (!send_udp_packet(s, packet.data(), packet.size(), fixture, ARTNET_PORT, console)) {
                console.out("!");
                console.flush();
                continue;
            }
            if (!set_rx_timeout(s, kReplyWaitMs, console)) {
                console.err("    Failed to set rx timeout\n");
                console.out("T");
                console.flush();
                continue;
            }

            // Misses are counted as in the protocol, and the whole wait is also
            // bounded on the clock, so other traffic cannot stretch it.
            std::uint8_t reply[FIRMWARE_REPLY_SIZE];
            bool rejected = false;
            acknowledged = sockets.receiveBounded(replyWaits(kind), kReplyWaitMs, reply, sizeof reply,
                                                  [&](std::size_t socket, const netplat::Received& got) {
                if (got.status == netplat::ReceiveStatus::TimedOut)
                    return ReceiveStep::Miss;
                if (got.status == netplat::ReceiveStatus::Failed) {
                    console.err("\n[WSA ERROR %d]\n", got.errorCode);
                    return ReceiveStep::Miss;
                }
                // Longer datagrams (a console's ArtDmx, a poll reply) are no
                // reply and no miss.
                if (got.status != netplat::ReceiveStatus::Received || got.sender != fixture
                    || !sockets.senderAccepted(socket, got.sender))
                    return ReceiveStep::Pass;
                const FirmwareReply r = parseFirmwareReply(reply, got.length);
                if (r.check == ReplyCheck::NotAReply)
                    return ReceiveStep::Pass;
                if (r.check == ReplyCheck::BadProtocolVersion) {
                    console.err("    Reply has unexpected artnet protocol version\n");
                    return ReceiveStep::Pass;
                }
                // Type 0 acknowledges any block, type 1 only the last; any other type sets
                // rejected and ends the upload without further attempts.
                if ((r.type == 1 && kind == BlockKind::Last) || r.type == 0) {
                    console.out(r.type == 1 ? "G" : " ");
                    console.flush();
                    // A pause after each acknowledged block before the next one is sent.
                    netplat::sleepMicroseconds(kPauseAfterBlockUs);
                    return ReceiveStep::Done;
                }
                console.out("B\n");
                console.err("    Error: unexpected reply type=%d\n", r.type);
                rejected = true;
                return ReceiveStep::Done;
            });
            if (rejected)
                return fail("\n");
            if (!acknowledged) {
                console.out("T");
                console.flush();
            }
        }
        // All three attempts went unanswered.
        if (!acknowledged)
            return fail("\n\n");
    }

    console.out("\n");
    sockets.close();
    console.out("# Firmware uploaded successfully\n");
    return 0;
}
