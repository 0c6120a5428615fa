"""corvane-artnet from a command line, as a technician runs it: a report of
the fixtures, a test run, one upload, several uploads and a bad file. The
outcome is read from the utility's output and from the simulated fixtures."""

import base64
import os
import re
import subprocess

from rig import alf_file, settings

SEPARATOR = "#" * 40


def run(program, args, out_dir, name):
    done = subprocess.run([program] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    out, err = done.stdout.decode(), done.stderr.decode()
    with open(os.path.join(out_dir, name + ".txt"), "w") as f:
        f.write("$ corvane-artnet %s\n%s" % (" ".join(args), out))
        if err:
            f.write("--- standard error ---\n" + err)
    return done.returncode, out, err


def reports(out):
    """The fixture reports of a run, as dictionaries of their key=value lines."""
    found = []
    for block in out.split("Fixture detected:\n")[1:]:
        fields = {}
        for line in block.split("\n"):
            m = re.match(r"^    (\w+)=(.*)$", line)
            if not m or m.group(1) in fields:
                break
            fields[m.group(1)] = m.group(2)
        found.append(fields)
    return found


def version(text):
    return tuple(int(x) for x in text.split("."))


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def session(ctx):
    rig, step = ctx.rig, ctx.step
    program = os.path.join(ctx.bin_dir, "corvane-artnet")
    out_dir = ctx.out_dir
    rig.load(ctx.rig_file)
    before = rig.state()
    spots = sorted(ip for ip, f in before.items() if f["oem"] == 0x0101)
    older = sorted(ip for ip in spots if version(before[ip]["firmware"]) < (1, 3, 0))
    expect(len(spots) == 5 and len(older) == 3, "the demo rig has five spots, three of them below 1.3.0")
    # A file for the spots (OEM code 0x0101) at version 1.3.0: three spots
    # need it, two have it already, the washes and strobes cannot take it.
    words = 3000
    good = alf_file(os.path.join(ctx.work, "spot-1.3.0.alf"), (1, 3, 0), [0x0101], words)
    blocks = (words + 530 + 511) // 512
    with open(good, "rb") as f:
        image = f.read()

    with step("report only: every fixture reported, nothing uploaded, exit status 1"):
        status, out, err = run(program, [], out_dir, "utility-report")
        expect(status == 1, "exit status %d" % status)
        expect(out.startswith("# Lumivex Art-Net Fixture Firmware Update Utility (version 0.7"), "banner: " + out[:80])
        expect("# No ALF file supplied with -f, performing fixture poll without update.\n" in out, "no-file line")
        got = {r["ip"]: r for r in reports(out)}
        expect(sorted(got) == sorted(before), "reported %s" % sorted(got))
        for ip, r in got.items():
            f = before[ip]
            major, minor, patch = f["firmware"].split(".")
            expect(r["mac"] == f["mac"].lower(), "%s: mac %s" % (ip, r["mac"]))
            expect(r["version"] == "%s.%s.%s" % (major, minor, patch), "%s: version %s" % (ip, r["version"]))
            expect(r["longName"] == f["longName"] and r["portName"] == f["shortName"], "%s: names" % ip)
            expect(r["oemCode"] == "0x%04x" % f["oem"] and r["estaMan"] == "0x7ff0", "%s: codes" % ip)
            expect("upgradeStatus" not in r, "%s: a status without a file" % ip)

    with step("test run: the spots that need the file named, nothing programmed"):
        rig.clear_journal()
        status, out, err = run(program, ["-f", good, "-t", "-m"], out_dir, "utility-test-run")
        expect(status == 0, "exit status %d: %s" % (status, err))
        expect("# TEST RUN MODE\n" in out and SEPARATOR in out, "test-run heading")
        expect("    blockCount=%d\n" % blocks in out, "summary of the file")
        status_of = {r["ip"]: r.get("upgradeStatus") for r in reports(out)}
        for ip, f in before.items():
            want = ("incompatible" if ip not in spots else
                    "upgrade-required" if ip in older else "up-to-date")
            expect(status_of.get(ip) == want, "%s: %s, not %s" % (ip, status_of.get(ip), want))
        expect("%d fixtures to update\n" % len(older) in out, "count line")
        for ip in older:
            expect("Skipped update of fixture at %s due to -t flag\n" % ip in out, "skip line of " + ip)
        firmware_packets = [e for e in rig.journal() if e.get("kind") == "ArtFirmwareMaster"]
        expect(not firmware_packets, "a test run sent firmware")

    with step("one upload with -d: that fixture takes the file and reports the new version"):
        target = older[0]
        status, out, err = run(program, ["-f", good, "-d", target], out_dir, "utility-upload-one")
        expect(status == 0, "exit status %d: %s" % (status, err))
        expect("1 fixtures to update\n" in out and "Uploading to fixture at %s:\n" % target in out, out[-300:])
        expect("    progress=F " + "- " * (blocks - 2) + "LG\n" in out, "progress line: %s" % out[-200:])
        expect(out.rstrip().endswith("# Firmware uploaded successfully"), "success line")
        f = rig.fixture(target)
        expect(f["firmware"] == "1.3.0", "%s now reports %s" % (target, f["firmware"]))
        got = base64.b64decode(rig.request(cmd="firmware", ip=target)["base64"])
        expect(got == image, "%s holds %d bytes that differ from the file" % (target, len(got)))

    with step("several uploads with -m: the other two take the file, one after the other"):
        rest = older[1:]
        status, out, err = run(program, ["-f", good, "-m"], out_dir, "utility-upload-many")
        expect(status == 0, "exit status %d: %s" % (status, err))
        expect("%d fixtures to update\n" % len(rest) in out, "count line")
        expect(out.count("# Firmware uploaded successfully\n") == len(rest), "success lines")
        order = [out.index("Uploading to fixture at %s:" % ip) for ip in rest]
        expect(order == sorted(order), "uploads in address order")
        after = rig.state()
        for ip in rest:
            expect(after[ip]["firmware"] == "1.3.0", "%s now reports %s" % (ip, after[ip]["firmware"]))
        for ip in set(before) - set(older):
            expect(settings(after[ip]) == settings(before[ip]), "%s changed" % ip)

    with step("a bad file: a clear error, nothing sent, exit status 1"):
        broken = bytearray(image)
        broken[0] ^= 0x01
        bad = os.path.join(ctx.work, "broken.alf")
        with open(bad, "wb") as f:
            f.write(broken)
        rig.clear_journal()
        status, out, err = run(program, ["-f", bad, "-m"], out_dir, "utility-bad-file")
        expect(status == 1, "exit status %d" % status)
        expect("Opened ALF file %s: \n" % bad in out and "    version=1.3.0\n" in out, "summary before the error")
        expect(re.search(r"^Error: data checksum is invalid \(expected=0x[0-9a-f]{4} actual=0x[0-9a-f]{4}\)$",
                         err, re.M), "checksum error: %r" % err)
        missing = os.path.join(ctx.work, "no-such-file.alf")
        status, out, err = run(program, ["-f", missing], out_dir, "utility-missing-file")
        expect(status == 1 and "Error: failed to open ALF file at %s\n" % missing in err, "missing file: %r" % err)
        sent = [e for e in rig.journal() if e.get("dir") == "in"]
        expect(not sent, "a bad file still reached the network: %s" % sent[:1])
