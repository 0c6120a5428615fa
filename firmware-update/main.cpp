#include "console.h"
#include "utility.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Fully buffered: output leaves only when the Console flushes it.
    static char buffer[Console::kPieceLimit * 2];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    int status;
    {
        Console console(stdout, stderr);
        status = runUtility(argc, argv, console);
    }
    std::fflush(stdout);
    return status;
}
