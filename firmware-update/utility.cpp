/*
 * Runs the command-line update from start to finish: parses the arguments, reads and checks the
 * ALF image when -f is given, starts the socket layer, works out the poll's source, mask and
 * destination, polls with run_poll, then uploads to each fixture found. Every return after
 * startSockets goes through finish, so stopSockets runs on each of those exit paths. With -d the
 * poll aims at one address and stops at its first reply; without it an interface is chosen from
 * the system's list and its broadcast address is polled. The status is 0 only when the loop ends
 * with no failed upload, which includes a test run that skipped them all.
 */
#include "utility.h"

#include "alf-file.h"
#include "command-line.h"
#include "artnet-socket.h"
#include "console.h"
#include "firmware-upload.h"
#include "fixture-poll.h"
#include "net-platform.h"

#include <algorithm>
#include <cerrno>
#include <vector>

// People's scripts read the output and the error lines. The window counts a
// test run ended by "Error: no fixture to update." or "Error: multiple
// fixtures detected." as a detection, and shows the other error lines.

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
    const ParseResult parsed = parseCommandLine(argc, argv, settings);
    // Help exits with 0; a usage error prints the help and then the refusal line and exits with 1;
    // a bad address prints only its own error line.
    switch (parsed.outcome) {
    case ParseOutcome::Help:
        printHelp(console);
        return 0;
    case ParseOutcome::UnknownOption:
    case ParseOutcome::StrayArgument:
    case ParseOutcome::MissingValue:
        // The error line last, where a person at a console sees it.
        printHelp(console);
        // Flushing first keeps the help text ahead of the error line when both streams reach the
        // same console.
        console.flush();
        console.err("%s", refusalLine(parsed).c_str());
        return 1;
    case ParseOutcome::BadDestination:
        console.err("Error: invalid destination address\n");
        return 1;
    case ParseOutcome::BadSource:
        console.err("Error: invalid source address\n");
        return 1;
    case ParseOutcome::Run:
        break;
    }

    if (settings.testRun)
        console.out("# TEST RUN MODE\n");

    // Read and checked once, here: every upload sends these bytes, and only
    // while the file on disk still holds them.
    AlfImage image;
    // A file that fails here ends the run before the socket layer is started, so no stopSockets is
    // owed.
    if (settings.fileGiven) {
        if (!open_alf_file(settings.filePath.c_str(), image, console))
            return 1;
        console.out("%s", kSeparator);
    } else {
        console.out("# No ALF file supplied with -f, performing fixture poll without update.\n");
    }

    // Returns directly: stopSockets is paired only with a start that succeeded.
    if (!netplat::startSockets()) {
        console.err("ERROR: winsock2 initialisation failed\n");
        return 1;
    }
    // Each later exit passes its status through this, so the socket layer is stopped on every
    // path.
    auto finish = [&](int status) {
        netplat::stopSockets();
        return status;
    };

    // Where to poll: one given fixture, or the broadcast address of the
    // interface that faces the fixtures.
    std::uint32_t source = settings.source;
    std::uint32_t mask = 0;
    std::uint32_t destination = settings.destination;
    bool stopAtFirst = false;
    // Where broadcast replies arrive: the network of the interface that holds the source address.
    ReplyListen listen;
    if (settings.destinationGiven) {
        mask = ipv4Address(255, 0, 0, 0);
        stopAtFirst = true;
        source = settings.sourceGiven ? settings.source : 0;
        std::vector<netplat::Interface> interfaces;
        if (settings.sourceGiven && netplat::listInterfaces(interfaces))
            for (const netplat::Interface& i : interfaces)
                if (i.hasAddress && i.hasNetmask && i.address == source && !(i.flags & netplat::IfLoopback)) {
                    listen.netmask = i.netmask;
                    listen.broadcast = i.hasBroadcast ? i.broadcast : netplat::directedBroadcast(i.address, i.netmask);
                    break;
                }
    } else {
        // The errno of the failed listing is reported under the getifaddrs name before the error
        // line.
        std::vector<netplat::Interface> interfaces;
        if (!netplat::listInterfaces(interfaces)) {
            console.errReport("getifaddrs", errno);
            console.err("Error: Unable to find matching network interface\n");
            return finish(1);
        }
        // Without "-s": the interface on the Art-Net network of 2.0.0.1.
        const std::uint32_t artNetAddress = ipv4Address(2, 0, 0, 1);
        const netplat::Interface* chosen = nullptr;
        for (const netplat::Interface& i : interfaces) {
            if (!i.hasAddress || !i.hasNetmask || !i.hasBroadcast)
                continue;
            if (!(i.flags & netplat::IfUp) || !(i.flags & netplat::IfBroadcast) || (i.flags & netplat::IfLoopback))
                continue;
            const bool matches = settings.sourceGiven ? i.address == settings.source
                                                      : (i.address & i.netmask) == (artNetAddress & i.netmask);
            if (matches) {
                chosen = &i;
                break;
            }
        }
        if (!chosen) {
            console.err("Error: Unable to find matching network interface\n");
            return finish(1);
        }
        // The chosen interface supplies the poll's source, mask and broadcast destination, and the
        // same network for the reply listeners.
        source = chosen->address;
        mask = chosen->netmask;
        destination = chosen->broadcast;
        listen.netmask = chosen->netmask;
        listen.broadcast = chosen->broadcast;
    }

    std::vector<FixtureRecord> fixturesToUpdate;
    if (!run_poll(source, mask, destination, stopAtFirst, image.header, settings.ignoreVersion, fixturesToUpdate,
                  console, listen)) {
        console.err("Error: run_poll failed\n");
        return finish(1);
    }
    // A poll without -f ends here with status 1, even after a successful detection.
    if (!settings.fileGiven)
        return finish(1);
    if (fixturesToUpdate.empty()) {
        console.err("Error: no fixture to update.\n");
        return finish(1);
    }
    // Sorting by address gives the count and the uploads a fixed order, whatever order the replies
    // came in.
    std::sort(fixturesToUpdate.begin(), fixturesToUpdate.end(), compare_fixture_ip);
    console.out("%zu fixtures to update\n", fixturesToUpdate.size());
    // More than one fixture needs -m; this is checked before any upload starts.
    if (fixturesToUpdate.size() > 1 && !settings.multi) {
        console.err("Error: multiple fixtures detected.\n"
                    "# Connect only one, or specify which to use with -d, or use -m to allow multiple upload.\n");
        return finish(1);
    }

    bool uploadFailed = false;
    // A changed file or a failed upload marks the run as failed, but the loop goes on to the next
    // fixture.
    for (const FixtureRecord& r : fixturesToUpdate) {
        console.out("%s", kSeparator);
        if (settings.testRun) {
            // Bytes 10 to 13 of the record are printed as the fixture's dotted address.
            console.out("Skipped update of fixture at %d.%d.%d.%d due to -t flag\n", r[10], r[11], r[12], r[13]);
            continue;
        }
        console.out("Uploading to fixture at %d.%d.%d.%d:\n", r[10], r[11], r[12], r[13]);
        // Checked again before each upload, so a file changed after the first check is not sent to
        // any later fixture.
        if (!alfFileUnchanged(settings.filePath.c_str(), image)) {
            console.err("Error: ALF file %s changed after it was checked\n", settings.filePath.c_str());
            uploadFailed = true;
            continue;
        }
        if (upload_firmware(image, source, fixtureAddress(r), console, listen) != 0)
            uploadFailed = true;
    }
    return finish(uploadFailed ? 1 : 0);
}
