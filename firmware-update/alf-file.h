#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class Console;

constexpr std::size_t ALF_HEADER_SIZE = 1060;
constexpr std::uint32_t ALF_HEADER_WORDS = 530;
constexpr std::size_t ALF_NAME_OFFSET = 4;
constexpr std::size_t ALF_NAME_SIZE = 30;
constexpr std::size_t ALF_OEM_OFFSET = 34;
constexpr std::size_t ALF_OEM_COUNT = 256;
constexpr std::size_t ALF_LENGTH_OFFSET = 1056;

// The header of an ALF firmware file as the utility keeps it.
struct AlfHeader {
    bool valid = false;
    std::uint16_t data_checksum = 0;
    std::uint16_t version = 0;
    std::string name;
    std::vector<std::uint16_t> oemCodes; // non-zero entries only, in table order
    std::uint32_t data_length = 0;       // 16-bit words after the header
};

// "major.minor.patch" of a version byte pair (low byte = minor * 10 + patch).
std::string versionText(std::uint8_t high, std::uint8_t low);

// The whole file in bytes, as the header says it must be; 64-bit so that no
// data length can wrap around to agree with a small file.
std::uint64_t alfExpectedFileSize(std::uint32_t dataLength);

// The most data words whose file still fits the 32-bit firmware length of an
// upload (header and data in words).
constexpr std::uint32_t ALF_MAX_DATA_WORDS = 0xFFFFFFFFu - ALF_HEADER_WORDS;
bool alfFitsFirmwareLength(std::uint32_t dataLength);

// Number of 1024-byte blocks that carry the whole file, header included.
std::uint64_t alfBlockCount(std::uint32_t dataLength);

// Adds the data words (low byte first) to sum, modulo 65536. length is even.
std::uint16_t alfAddDataWords(std::uint16_t sum, const std::uint8_t* data, std::size_t length);

// The check value the header must carry for this data area.
std::uint16_t alfDataChecksum(const std::uint8_t* data, std::size_t length);

// Reads a header out of its 1060 bytes.
AlfHeader parseAlfHeaderBytes(const std::uint8_t* bytes);

// An ALF file as it was read and checked, header included: what an upload
// sends. The file is read once, so a change on disk after the check never
// reaches a fixture.
struct AlfImage {
    AlfHeader header;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};

// Reads the 1060 header bytes at the start of an open file and the header
// out of them.
bool parse_alf_header(std::FILE* file, std::uint8_t (&bytes)[ALF_HEADER_SIZE], AlfHeader& header,
                      Console& console);

// Opens, reads, summarises and checks an ALF file; false after an error
// line. The file is closed either way; the image holds what was checked.
bool open_alf_file(const char* path, AlfImage& image, Console& console);

// The same for a file already open for reading as raw bytes (path only
// names it); the file is closed in every case.
bool check_alf_file(std::FILE* file, const char* path, AlfImage& image, Console& console);

// Whether the file at `path` still holds exactly the checked bytes. An upload
// always sends the checked bytes, but a file rewritten, cut or grown since its
// check is no longer what the person chose, so it is not uploaded at all.
bool alfFileUnchanged(const char* path, const AlfImage& image);
