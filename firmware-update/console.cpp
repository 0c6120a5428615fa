/*
 * Formats printf-style text and holds standard output in pending_ until flush() or the destructor;
 * error text is written at once, with its own flush.
 */
#include "console.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace {
std::string formatText(const char* format, va_list args)
{
    // vsnprintf consumes a va_list, so the first try uses a copy and args stays usable for the
    // second: a 600-character text gives n = 600, which is too long for small, and is formatted
    // again into 601 bytes.
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<std::size_t>(n));
}
} // namespace

Console::Console(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

Console::~Console() { flush(); }

void Console::out(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    outText(text);
}

void Console::outText(const std::string& text)
{
    // A text larger than kPieceLimit is still appended whole to an empty buffer, so one print is
    // never split.
    if (!pending_.empty() && pending_.size() + text.size() > kPieceLimit)
        flush();
    pending_ += text;
}

void Console::flush()
{
    if (!pending_.empty()) {
        std::fwrite(pending_.data(), 1, pending_.size(), out_);
        pending_.clear();
    }
    std::fflush(out_);
}

void Console::err(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), err_);
    std::fflush(err_);
}

void Console::errReport(const char* prefix, int errorNumber)
{
    err("%s: %s\n", prefix, std::strerror(errorNumber));
}

std::string printableText(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass unchanged.
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return result;
}
