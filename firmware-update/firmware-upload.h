#pragma once

#include "alf-file.h"
#include "reply-sockets.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Console;

constexpr std::size_t FIRMWARE_BLOCK_SIZE = 1024;
constexpr std::size_t FIRMWARE_MASTER_SIZE = 1064;
constexpr std::size_t FIRMWARE_REPLY_SIZE = 36;

enum class BlockKind { First = 0, Middle = 1, Last = 2 };

BlockKind blockKind(std::uint64_t index, std::uint64_t blockCount);

// Bytes of the file carried by a block: 1024, or what remains for the last.
std::size_t blockLength(std::uint64_t index, std::uint32_t dataLength);

// An ArtFirmwareMaster carrying length bytes of data (at most 1024); the rest
// of the data field is zero.
std::vector<std::uint8_t> buildFirmwareMaster(BlockKind kind, std::uint64_t index, std::uint32_t dataLength,
                                              const std::uint8_t* data, std::size_t length);

enum class ReplyCheck { NotAReply, BadProtocolVersion, Reply };
struct FirmwareReply {
    ReplyCheck check = ReplyCheck::NotAReply;
    std::uint8_t type = 0; // 0 block good, 1 all good, other values bad
};

// Reads an ArtFirmwareReply; anything that is not exactly 36 bytes with the
// right ID and OpCode is not a reply.
FirmwareReply parseFirmwareReply(const std::uint8_t* data, std::size_t length);

// Sends the checked file, header included, to one fixture, hearing its
// replies also where `listen` says; 0 on success, 1 after a failure.
int upload_firmware(const AlfImage& image, std::uint32_t source, std::uint32_t fixture, Console& console,
                    const ReplyListen& listen = ReplyListen());
