"""A private desktop for the acceptance test: an X server (Xvfb), a session
bus with the accessibility bus behind it, real input through xdotool, and
pictures of the screen.

Everything lives in one temporary folder and ends with the Desktop object.
Nothing here skips: a server that does not come up is an error.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import zlib


class DesktopError(RuntimeError):
    pass


def _need(program):
    path = shutil.which(program)
    if not path:
        raise DesktopError("%s is missing (./test.sh installs it)" % program)
    return path


class Desktop:
    """Xvfb, a session bus and the settings of the programs started on them."""

    def __init__(self, width=1280, height=1024):
        self.root = tempfile.mkdtemp(prefix="corvane-acceptance-")
        os.chmod(self.root, 0o700)
        self.width = width
        self.height = height
        self._procs = []
        self.env = dict(os.environ)
        for drop in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY",
                     "QT_QPA_PLATFORM", "SESSION_MANAGER"):
            self.env.pop(drop, None)
        self.env.update({
            "HOME": self.root,
            "XDG_RUNTIME_DIR": self.path("run"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_CACHE_HOME": self.path("cache"),
            "QT_QPA_PLATFORM": "xcb",
            # Qt puts its widgets on the bus when asked to, whatever the bus says.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "NO_AT_BRIDGE": "0",
        })
        for d in ("run", "config", "data", "cache", "fb"):
            os.makedirs(self.path(d), mode=0o700, exist_ok=True)
        try:
            self._start_x()
            self._start_bus()
        except BaseException:
            self.close()
            raise

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def _start_x(self):
        xvfb = _need("Xvfb")
        _need("xdotool")
        read_end, write_end = os.pipe()
        log = open(self.path("xvfb.log"), "wb")
        proc = subprocess.Popen(
            [xvfb, "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (self.width, self.height),
             "-fbdir", self.path("fb"), "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=log, stderr=log, env=self.env)
        os.close(write_end)
        self._procs.append(proc)
        number = b""
        deadline = time.monotonic() + 30
        os.set_blocking(read_end, False)
        while time.monotonic() < deadline and not number.endswith(b"\n"):
            try:
                chunk = os.read(read_end, 32)
            except BlockingIOError:
                chunk = None
            if chunk == b"":
                break
            if chunk:
                number += chunk
            elif proc.poll() is not None:
                break
            else:
                time.sleep(0.05)
        os.close(read_end)
        if not number.strip():
            raise DesktopError("Xvfb did not start: %s" % self._tail("xvfb.log"))
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        self.xdotool("getmouselocation")

    def _start_bus(self):
        daemon = _need("dbus-daemon")
        if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
            raise DesktopError("at-spi2-core is missing (./test.sh installs it)")
        log = open(self.path("bus.log"), "wb")
        proc = subprocess.Popen(
            [daemon, "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:path=" + self.path("run", "bus")],
            stdout=subprocess.PIPE, stderr=log, env=self.env)
        self._procs.append(proc)
        address = proc.stdout.readline().decode().strip()
        if not address:
            raise DesktopError("the session bus did not start: %s" % self._tail("bus.log"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The accessibility client reads these from our own environment.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"):
            os.environ[key] = self.env[key]

    def _tail(self, name):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()[-600:].decode(errors="replace").strip() or "(no output)"
        except OSError:
            return "(no log)"

    def write_settings(self, organisation, application, text):
        folder = self.path("config", organisation)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, application + ".conf"), "w") as f:
            f.write(text)

    def read_settings(self, organisation, application):
        try:
            with open(self.path("config", organisation, application + ".conf")) as f:
                return f.read()
        except OSError:
            return ""

    def start(self, argv, cwd, log_name):
        """Starts a program on this desktop; its output goes to a log file."""
        log = open(self.path(log_name), "wb")
        proc = subprocess.Popen(argv, cwd=cwd, env=self.env, stdout=log, stderr=subprocess.STDOUT)
        self._procs.append(proc)
        return proc

    def log_text(self, log_name):
        return self._tail(log_name)

    # ---- input -------------------------------------------------------------

    def xdotool(self, *args):
        done = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if done.returncode != 0:
            raise DesktopError("xdotool %s: %s" % (" ".join(map(str, args)), done.stderr.decode().strip()))
        return done.stdout.decode()

    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        fields = dict(line.split("=", 1) for line in out.split())
        return int(fields["X"]), int(fields["Y"])

    def move(self, x, y):
        # Waiting for a move that needs none would wait in vain.
        if self.pointer() != (int(x), int(y)):
            self.xdotool("mousemove", "--sync", int(x), int(y))

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xdotool("click", button)

    def double_click(self, x, y):
        self.move(x, y)
        self.xdotool("click", "--repeat", 2, "--delay", 80, 1)

    def drag(self, x0, y0, x1, y1, steps=12):
        """Presses at (x0, y0), moves in steps to (x1, y1) and releases there."""
        self.move(x0, y0)
        self.xdotool("mousedown", 1)
        time.sleep(0.15)
        for i in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
            time.sleep(0.05)
        time.sleep(0.2)
        self.xdotool("mouseup", 1)

    def key(self, *keys):
        self.xdotool("key", "--delay", 40, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 30, text)

    # ---- pictures ------------------------------------------------------------

    def screenshot(self, png_path, box=None):
        """Saves the screen, or the part box = (x, y, w, h) of it, as a PNG."""
        with open(self.path("fb", "Xvfb_screen0"), "rb") as f:
            data = f.read()
        head = struct.unpack(">25I", data[:100])
        header_size, bits_per_pixel, bytes_per_line = head[0], head[11], head[12]
        width, height, ncolors, byte_order = head[4], head[5], head[19], head[7]
        if bits_per_pixel != 32:
            raise DesktopError("screen of %d bits per pixel" % bits_per_pixel)
        start = header_size + 12 * ncolors
        x, y, w, h = box or (0, 0, width, height)
        x, y = max(0, int(x)), max(0, int(y))
        w, h = min(int(w), width - x), min(int(h), height - y)
        rows = []
        for r in range(y, y + h):
            line = data[start + r * bytes_per_line + 4 * x: start + r * bytes_per_line + 4 * (x + w)]
            if byte_order == 0:  # LSB first: blue, green, red, unused
                rgb = bytearray(3 * w)
                rgb[0::3] = line[2::4]
                rgb[1::3] = line[1::4]
                rgb[2::3] = line[0::4]
            else:
                rgb = bytearray(3 * w)
                rgb[0::3] = line[1::4]
                rgb[1::3] = line[2::4]
                rgb[2::3] = line[3::4]
            rows.append(b"\0" + bytes(rgb))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
               + chunk(b"IEND", b""))
        os.makedirs(os.path.dirname(png_path) or ".", exist_ok=True)
        with open(png_path, "wb") as f:
            f.write(png)
        return png_path

    # ---- end ---------------------------------------------------------------------

    def close(self):
        for proc in reversed(self._procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self._procs = []
        shutil.rmtree(self.root, ignore_errors=True)
