#pragma once

#include "alf-file.h"
#include "reply-sockets.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Console;

constexpr std::uint16_t MAKER_ESTA_CODE = 0x7FF0;
constexpr std::size_t ARTPOLL_SIZE = 22;
constexpr std::size_t POLL_REPLY_MIN_SIZE = 207;
constexpr std::size_t FIXTURE_RECORD_SIZE = 239;
constexpr std::size_t POLL_RECEIVE_SIZE = 512;
constexpr unsigned POLL_RECEIVE_TIMEOUT_MS = 10;
constexpr unsigned POLL_MAX_FAILED_RECEIVES = 300;

// The first 239 bytes of an accepted ArtPollReply, names zero-terminated.
using FixtureRecord = std::array<std::uint8_t, FIXTURE_RECORD_SIZE>;

enum class UpgradeStatus { Incompatible = 0, UpToDate = 1, UpgradeRequired = 2 };

std::array<std::uint8_t, ARTPOLL_SIZE> buildArtPoll();

// Length, ID and OpCode of an ArtPollReply.
bool isArtPollReply(const std::uint8_t* data, std::size_t length);

// The sender filter: same network as the source, and from the destination
// unless the destination is a broadcast address of the mask.
bool senderAccepted(std::uint32_t source, std::uint32_t mask, std::uint32_t destination, std::uint32_t sender);

// The fixture's own address field must lie in the source's network too, so
// that no host can point the upload elsewhere. Skipped without a source.
bool fixtureAddressAccepted(std::uint32_t source, std::uint32_t mask, std::uint32_t fixtureAddress);

// Record of a received reply: first 239 bytes, the rest zero, names ended.
FixtureRecord makeFixtureRecord(const std::uint8_t* data, std::size_t length);

std::uint32_t fixtureAddress(const FixtureRecord& record); // network byte order

UpgradeStatus decideUpgrade(const AlfHeader& header, const FixtureRecord& record, bool ignoreVersion);

std::string formatFixtureReport(const FixtureRecord& record, const AlfHeader& header, UpgradeStatus status);

// Order of the fixture list: by last octet, then third, second, first.
bool compare_fixture_ip(const FixtureRecord& a, const FixtureRecord& b);

// One ArtPoll and its replies, heard also where `listen` says. False when the
// socket could not be set up or the poll not sent.
bool run_poll(std::uint32_t source, std::uint32_t mask, std::uint32_t destination, bool stopAtFirst,
              AlfHeader header, bool ignoreVersion, std::vector<FixtureRecord>& fixturesToUpdate, Console& console,
              const ReplyListen& listen = ReplyListen());
