#include "utility.h"

#include "alf-file.h"
#include "command-line.h"
#include "console.h"

#include <cstdio>

namespace {

const char kSeparator[] = "########################################\n";

void printHelp(Console& console)
{
    console.out("Parameters:\n"
                "    File:                  -f [fw.alf]    (skip to only perform fixture detection without update)\n"
                "    Destination IP:        -d [x.x.x.x]   (skip to detect connected fixtures)\n"
                "    Source IP:             -s [0.0.0.0]   (skip to choose automatically)\n"
                "    Multi-fixture upload:  -m\n"
                "    Ignore version check:  -i\n"
                "    Test run:              -t             (specify to prevent actual programming taking place)\n"
                "    Show help message:     -h\n");
}

} // namespace

int runUtility(int argc, const char* const* argv, Console& console)
{
    console.out("# Lumivex Art-Net Fixture Firmware Update Utility (version 0.7");
    console.out(" Win32");
    console.out(")\n");

    RunSettings settings;
    switch (parseCommandLine(argc, argv, settings)) {
    case ParseOutcome::Help:
        printHelp(console);
        return 0;
    case ParseOutcome::BadOption:
        printHelp(console);
        return 1;
    case ParseOutcome::BadDestination:
        console.err("Error: invalid destination address\n");
        return 1;
    case ParseOutcome::Run:
        break;
    }

    if (settings.testRun)
        console.out("# TEST RUN MODE\n");

    AlfHeader header;
    std::FILE* file = nullptr;
    if (settings.fileGiven) {
        file = open_alf_file(settings.filePath.c_str(), header, console);
        if (!file)
            return 1;
        console.out("%s", kSeparator);
    } else {
        console.out("# No ALF file supplied with -f, performing fixture poll without update.\n");
    }

    // The poll and the upload follow here.
    if (file)
        std::fclose(file);
    return 1;
}
