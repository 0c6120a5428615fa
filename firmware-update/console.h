#pragma once

#include <cstdio>
#include <string>

// All output of the utility goes through one Console. Standard output is held
// back and written only on flush() (after each progress character and at exit),
// so that the window, which parses every piece of output on its own, receives a
// fixture report whole. A pending text is written early only when it would grow
// beyond what a pipe delivers in one piece; a single print is never split.
class Console {
public:
    Console(std::FILE* out, std::FILE* err);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Checked like printf by compilers that know the attribute; others ignore it.
    [[gnu::format(printf, 2, 3)]] void out(const char* format, ...);
    void outText(const std::string& text);
    void flush();
    [[gnu::format(printf, 2, 3)]] void err(const char* format, ...);
    // The C library's error report: prefix, ": " and the text of errorNumber.
    void errReport(const char* prefix, int errorNumber);

    static constexpr std::size_t kPieceLimit = 4096;

private:
    std::FILE* out_;
    std::FILE* err_;
    std::string pending_;
};

// Text that came from a file or a fixture, with every control character
// replaced by "?", so that it can never start a line of its own.
std::string printableText(const std::string& text);
