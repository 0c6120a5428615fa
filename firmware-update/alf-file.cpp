/*
 * Reads, checks and keeps an ALF firmware file whole in memory. open_alf_file opens only a regular
 * file and passes it to check_alf_file. That function reads the 1060-byte header, prints a
 * one-piece summary and then refuses the file unless its length is exactly header plus data, it
 * fits in memory and the ones' complement word sum of its data matches the header's checksum.
 * Accepted bytes move into an AlfImage, which alfFileUnchanged later compares byte for byte with
 * the file on disk.
 */
#include "alf-file.h"

#include "console.h"
#include "file-platform.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <new>

// People's scripts read the summary and the error lines; the window takes an
// upload's block count from the summary's "blockCount=".

namespace {
// Header fields are big-endian; the data words summed below are low byte first.
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
} // namespace

std::string versionText(std::uint8_t high, std::uint8_t low)
{
    // The low byte carries two digits: high 2 and low 35 give "2.3.5".
    return std::to_string(high) + '.' + std::to_string(low / 10) + '.' + std::to_string(low % 10);
}

std::uint64_t alfExpectedFileSize(std::uint32_t dataLength)
{
    // Widened before doubling, so no data length can wrap: dataLength 1000 gives 1060 + 2000 =
    // 3060 bytes.
    return ALF_HEADER_SIZE + 2 * std::uint64_t(dataLength);
}

bool alfFitsFirmwareLength(std::uint32_t dataLength) { return dataLength <= ALF_MAX_DATA_WORDS; }

std::uint64_t alfBlockCount(std::uint32_t dataLength)
{
    const std::uint64_t words = std::uint64_t(dataLength) + ALF_HEADER_WORDS;
    // Header and data in words, rounded up to whole 512-word blocks: dataLength 1000 gives 1530
    // words, 1530 >> 9 = 2 with a remainder of 506, so 3 blocks.
    return (words >> 9) + ((words & 0x1FF) != 0 ? 1 : 0);
}

std::uint16_t alfAddDataWords(std::uint16_t sum, const std::uint8_t* data, std::size_t length)
{
    // Summed in 32 bits and cut to 16 bits at the end, which gives the sum modulo 65536: 0xFFFF
    // plus word 0x0002 gives 0x0001.
    std::uint32_t s = sum;
    // A trailing odd byte is never added.
    for (std::size_t i = 0; i + 1 < length; i += 2)
        s += std::uint32_t(data[i]) | (std::uint32_t(data[i + 1]) << 8);
    return static_cast<std::uint16_t>(s);
}

std::uint16_t alfDataChecksum(const std::uint8_t* data, std::size_t length)
{
    // Ones' complement of the word sum: bytes 01 02 form word 0x0201 and give 0xFDFE.
    return static_cast<std::uint16_t>(~alfAddDataWords(0, data, length));
}

AlfHeader parseAlfHeaderBytes(const std::uint8_t* bytes)
{
    AlfHeader h;
    h.data_checksum = be16(bytes);
    h.version = be16(bytes + 2);
    std::size_t n = 0;
    // The name ends at the first zero byte or after 30 bytes, so an unterminated name still stays
    // inside the header.
    while (n < ALF_NAME_SIZE && bytes[ALF_NAME_OFFSET + n] != 0)
        ++n;
    h.name.assign(reinterpret_cast<const char*>(bytes + ALF_NAME_OFFSET), n);
    for (std::size_t i = 0; i < ALF_OEM_COUNT; ++i) {
        const std::uint16_t code = be16(bytes + ALF_OEM_OFFSET + 2 * i);
        if (code != 0)
            h.oemCodes.push_back(code);
    }
    h.data_length = be32(bytes + ALF_LENGTH_OFFSET);
    h.valid = true;
    return h;
}

bool parse_alf_header(std::FILE* file, std::uint8_t (&bytes)[ALF_HEADER_SIZE], AlfHeader& header,
                      Console& console)
{
    // Reset first, so a failed read leaves a header whose valid is false; the rewind reads from
    // byte 0 whatever the current position.
    header = AlfHeader();
    std::rewind(file);
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) {
        console.err("Error: Failed to read ALF header data\n");
        return false;
    }
    header = parseAlfHeaderBytes(bytes);
    return true;
}

bool open_alf_file(const char* path, AlfImage& image, Console& console)
{
    image = AlfImage();
    std::FILE* file = nullptr;
    switch (fileplat::openRegularFile(path, &file)) {
    case fileplat::OpenResult::Opened:
        break;
    case fileplat::OpenResult::NotRegular:
        // A FIFO would block the run, a device never ends, a directory has no bytes.
        console.err("Error: ALF file at %s is not a regular file\n", path);
        return false;
    case fileplat::OpenResult::Failed:
        console.err("Error: failed to open ALF file at %s\n", path);
        return false;
    }
    return check_alf_file(file, path, image, console);
}

bool check_alf_file(std::FILE* file, const char* path, AlfImage& image, Console& console)
{
    image = AlfImage();
    AlfHeader& header = image.header;
    // Each rejection before the data is read closes the file here; the checksum failure below
    // returns false directly because the file is already closed by then.
    auto reject = [&] {
        std::fclose(file);
        return false;
    };
    console.out("Opened ALF file %s: \n", path);
    std::uint8_t head[ALF_HEADER_SIZE];
    if (!parse_alf_header(file, head, header, console))
        return reject();

    // The summary is printed before any length or checksum check, so a refused file is still
    // described; built as one string, it reaches outText as one piece.
    std::string summary;
    summary += "    name=" + printableText(header.name) + "\n";
    summary += "    version=" + versionText(header.version >> 8, header.version & 0xFF) + "\n";
    char line[64];
    std::snprintf(line, sizeof line, "    data_checksum=0x%04x\n", header.data_checksum);
    summary += line;
    std::snprintf(line, sizeof line, "    data_length=%" PRIu32 "W\n", header.data_length);
    summary += line;
    summary += "    oemCodes=< ";
    for (std::uint16_t code : header.oemCodes) {
        std::snprintf(line, sizeof line, "0x%04x ", code);
        summary += line;
    }
    summary += ">\n";
    std::snprintf(line, sizeof line, "    blockCount=%" PRIu64 "\n", alfBlockCount(header.data_length));
    summary += line;
    console.outText(summary);

    // The upload announces the whole file in 16-bit words in a 32-bit field.
    if (!alfFitsFirmwareLength(header.data_length)) {
        console.err("Error: ALF file data length of %" PRIu32 "W does not fit an upload (at most %" PRIu32 "W)\n",
                    header.data_length, ALF_MAX_DATA_WORDS);
        return reject();
    }

    // Length check in 64 bits: the file must hold exactly the header and the data.
    const std::uint64_t expected = alfExpectedFileSize(header.data_length);
    auto lengthDisagrees = [&](std::int64_t actual) {
        console.err("Error: ALF file length does not agree with header (expected=%" PRIu64 "B actual=%" PRId64 "B)\n",
                    expected, actual);
        return reject();
    };
    // fileLength leaves the position at the end, which is why the data read below seeks back to
    // the header's end first.
    const std::int64_t actual = fileplat::fileLength(file);
    if (actual < 0 || std::uint64_t(actual) != expected)
        return lengthDisagrees(actual);

    // The whole file is kept: the checksum and the upload read these bytes,
    // never the file again.
    std::unique_ptr<std::uint8_t[]> bytes;
    // Where size_t is narrower than 64 bits, a larger file is refused instead of being cut by the
    // cast.
    if (expected <= SIZE_MAX)
        bytes.reset(new (std::nothrow) std::uint8_t[std::size_t(expected)]);
    if (!bytes) {
        console.err("Error: ALF file of %" PRIu64 "B does not fit in memory\n", expected);
        return reject();
    }
    std::memcpy(bytes.get(), head, ALF_HEADER_SIZE);

    // A failed seek or a short read rejects the file rather than comparing a
    // partial sum.
    if (!fileplat::seekTo(file, ALF_HEADER_SIZE)) {
        console.err("Error: failed to seek past header\n");
        return reject();
    }
    const std::size_t dataBytes = std::size_t(expected - ALF_HEADER_SIZE);
    if (std::fread(bytes.get() + ALF_HEADER_SIZE, 1, dataBytes, file) != dataBytes) {
        console.err("Error: fread failed!\n");
        return reject();
    }
    // Grown while it was read: what was read is not the file as measured.
    if (std::fgetc(file) != EOF)
        return lengthDisagrees(fileplat::fileLength(file));
    std::fclose(file);

    const std::uint16_t computed = alfDataChecksum(bytes.get() + ALF_HEADER_SIZE, dataBytes);
    if (computed != header.data_checksum) {
        console.err("Error: data checksum is invalid (expected=0x%04x actual=0x%04x)\n", header.data_checksum,
                    computed);
        return false;
    }
    image.bytes = std::move(bytes);
    image.size = std::size_t(expected);
    return true;
}

bool alfFileUnchanged(const char* path, const AlfImage& image)
{
    std::FILE* file = nullptr;
    if (fileplat::openRegularFile(path, &file) != fileplat::OpenResult::Opened)
        return false;
    static std::uint8_t chunk[1 << 16];
    bool same = true;
    // Compares chunk by chunk and stops at the first short read or difference; for an image of
    // size 0 only the end-of-file test below runs.
    for (std::size_t at = 0; same && at < image.size;) {
        const std::size_t want = std::min(sizeof chunk, image.size - at);
        same = std::fread(chunk, 1, want, file) == want && std::memcmp(chunk, image.bytes.get() + at, want) == 0;
        at += want;
    }
    // A file that now holds more bytes than the image fails here.
    same = same && std::fgetc(file) == EOF;
    std::fclose(file);
    return same;
}
