#!/usr/bin/python3
"""Whole-system acceptance: the real programs, started as a technician starts
them, against the twelve simulated fixtures of the demo rig.

    tools/rig tests/rigs/demo.json -- /usr/bin/python3 tests/acceptance/acceptance.py \\
        --bin-dir build/normal/bin --out-dir build/normal/acceptance

First corvane-artnet from a command line, then one session of corvane-gui on
a private X server, found and operated from this process through the
accessibility bus and real X input. Pictures and the utility's output are
left in the output folder. Exit status 0 when every step held.
"""

import argparse
import contextlib
import os
import shutil
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # nothing written into the source folder
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from rig import Rig  # noqa: E402


class Context:
    def __init__(self, args):
        self.bin_dir = os.path.abspath(args.bin_dir)
        self.out_dir = os.path.abspath(args.out_dir)
        self.rig_file = os.path.abspath(args.rig_file)
        self.rig = Rig()
        self.work = tempfile.mkdtemp(prefix="corvane-acceptance-work-")
        self.steps = 0

    @contextlib.contextmanager
    def step(self, title):
        self.steps += 1
        started = time.monotonic()
        print("-- %s" % title, flush=True)
        yield
        print("   ok (%.1f s)" % (time.monotonic() - started), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--rig-file", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                           "..", "rigs", "demo.json"))
    parser.add_argument("--only", choices=("utility", "window"))
    args = parser.parse_args()

    shutil.rmtree(args.out_dir, ignore_errors=True)
    os.makedirs(args.out_dir)
    ctx = Context(args)
    try:
        if args.only in (None, "utility"):
            import utility_session
            utility_session.session(ctx)
        if args.only in (None, "window"):
            import window_session
            window_session.session(ctx)
    except Exception:
        traceback.print_exc()
        print("FAIL after %d steps; output in %s" % (ctx.steps, ctx.out_dir), flush=True)
        return 1
    finally:
        shutil.rmtree(ctx.work, ignore_errors=True)
    print("PASS: %d steps; pictures and output in %s" % (ctx.steps, ctx.out_dir), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
