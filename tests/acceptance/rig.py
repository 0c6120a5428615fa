"""The simulated fixtures seen from the test: the simulator's control channel
(one JSON object per line each way, tools/fixture-sim/README.md) and firmware
files made for them."""

import json
import os
import socket
import struct
import time


class Rig:
    def __init__(self, path=None):
        self.path = path or os.environ.get("CORVANE_RIG_CONTROL")
        if not self.path:
            raise AssertionError("no simulator: run under tools/rig (CORVANE_RIG_CONTROL is not set)")
        self.pc_ip = os.environ.get("CORVANE_RIG_PC_IP", "2.0.0.1")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(self.path)
        self.sock.settimeout(30)
        self.buffer = b""

    def request(self, **req):
        self.sock.sendall(json.dumps(req).encode() + b"\n")
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise AssertionError("the simulator closed its control channel")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        reply = json.loads(line)
        if not reply.get("ok"):
            raise AssertionError("simulator: %s failed: %s" % (req.get("cmd"), reply.get("error")))
        return reply

    def load(self, path):
        return self.request(cmd="load", path=os.path.abspath(path))["fixtures"]

    def state(self):
        """Every fixture by its id (its address when the rig was loaded)."""
        return {f["id"]: f for f in self.request(cmd="state")["fixtures"]}

    def fixture(self, ip):
        return self.request(cmd="fixture", ip=ip)["fixture"]

    def clear_journal(self):
        self.request(cmd="clearJournal")

    def journal(self):
        return self.request(cmd="journal")["entries"]

    def wait(self, what, predicate, timeout=30.0):
        """Waits until predicate(state) holds; returns that state."""
        deadline = time.monotonic() + timeout
        while True:
            st = self.state()
            if predicate(st):
                return st
            if time.monotonic() > deadline:
                raise AssertionError("the fixtures never showed %s" % what)
            time.sleep(0.1)


# Fields that describe a fixture's settings, as the state request reports them.
SETTINGS = ("ip", "mask", "gateway", "mac", "shortName", "longName", "net", "subNet", "universe",
            "portAddress", "protocol", "mergeMode", "firmware", "uid", "personality", "startAddress",
            "failSafe", "controlChannel", "locate")


def settings(fixture):
    return {k: fixture[k] for k in SETTINGS}


def alf_file(path, version, oem_codes, words, name=b"Acceptance firmware"):
    """Writes an ALF firmware file: the 1060-byte header, high byte first, and
    `words` data words with a checksum that holds. version = (major, minor, patch)."""
    data = bytes((i * 7 + 3 + (i >> 8)) & 0xFF for i in range(2 * words))
    total = sum(data[i] | data[i + 1] << 8 for i in range(0, len(data), 2))
    checksum = ~total & 0xFFFF
    header = bytearray(1060)
    major, minor, patch = version
    struct.pack_into(">HBB", header, 0, checksum, major, minor * 10 + patch)
    header[4:4 + min(30, len(name))] = name[:30]
    for i, code in enumerate(oem_codes):
        struct.pack_into(">H", header, 34 + 2 * i, code)
    struct.pack_into(">I", header, 1056, words)
    with open(path, "wb") as f:
        f.write(bytes(header) + data)
    return path
