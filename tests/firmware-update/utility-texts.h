/*
 * Holds the utility's start banner and its help text as byte arrays, exactly as the tests expect
 * it to print them, so any change to their wording, column padding or newlines has to be made here
 * as well.
 */
#pragma once

// The utility's banner and help text, as the tests expect them.
#include <QByteArray>

inline const QByteArray kUtilityBanner = "# Lumivex Art-Net Fixture Firmware Update Utility (version 0.7 Win32)\n";
inline const QByteArray kUtilityHelp =
    "Parameters:\n"
    "    File:                  -f [fw.alf]    (skip to only perform fixture detection without update)\n"
    "    Destination IP:        -d [x.x.x.x]   (skip to detect connected fixtures)\n"
    "    Source IP:             -s [0.0.0.0]   (skip to choose automatically)\n"
    "    Multi-fixture upload:  -m\n"
    "    Ignore version check:  -i\n"
    "    Test run:              -t             (specify to prevent actual programming taking place)\n"
    "    Show help message:     -h\n";
