"""One session of corvane-gui as a technician works it, driven from outside:
the window found on the accessibility bus, operated with real X input, the
outcome read from the table and from the simulated fixtures."""

import base64
import os
import re
import signal
import time

import widgets as W
from desktop import Desktop
from rig import alf_file, settings

TITLE = "Lumivex Rigwright 1.6.3"
ORGANISATION, APPLICATION = "Lumivex", "Dexpatch beta"

# Columns of the device table (hidden ones are on the bus too).
NAME, IP, MAC, MODEL, VERSION, UID, PROTOCOL, MERGE, UNIVERSE, ADDRESS, FAILSAFE, CTRL, PERSONALITIES, \
    CURRENT, FOOTPRINT, SHORTNAME = range(16)


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


class Window:
    """The main window of one running corvane-gui."""

    def __init__(self, desktop, app):
        self.desktop = desktop
        self.app = app
        self.frame = W.find(app, "frame", TITLE)
        tables = W.wait_for("both tables", lambda: len(W.find_all(self.frame, "table")) == 2
                            and W.find_all(self.frame, "table"))
        by_columns = {W.Table(t).columns(): W.Table(t) for t in tables}
        self.table = by_columns[16]
        self.firmware_table = by_columns[4]

    # ---- controls ------------------------------------------------------------

    def button(self, name, timeout=15.0):
        return W.find(self.frame, "push button", name, timeout)

    def press(self, name, timeout=15.0):
        b = self.button(name, timeout)
        W.wait_for("%r enabled" % name, lambda: W.is_enabled(b), timeout)
        self.desktop.click(*W.centre(b))

    def discovery_button(self, timeout=15.0):
        # The accessibility tree of a window just started, or of a button whose
        # text is changing, may miss it for a moment.
        def found():
            for b in W.find_all(self.frame, "push button"):
                if b.name == "Discover RDM Devices" or b.name.startswith("Stop Discovery"):
                    return b
            return None
        return W.wait_for("the discovery button", found, timeout)

    def tab(self, name):
        self.desktop.click(*W.centre(W.find(self.frame, "page tab", name)))

    def other_windows(self):
        return [(r, n) for r, n, acc in W.frames(self.app) if n != TITLE]

    def answer(self, title, button, timeout=15.0):
        """Waits for a box or dialog and presses one of its buttons."""
        box = W.dialog(self.app, title, timeout)
        self.desktop.click(*W.centre(W.find(box, "push button", button)))
        W.wait_for("%r to close" % title, lambda: all(n != title for _, n, _ in W.frames(self.app)))

    def screenshot(self, path, acc=None):
        x, y, w, h = W.extents(acc or self.frame)
        self.desktop.move(self.desktop.width - 1, self.desktop.height - 1)  # no pointer in the picture
        time.sleep(0.3)  # the last repaint reaches the screen
        return self.desktop.screenshot(path, (x, y, w, h))

    # ---- device table ---------------------------------------------------------

    def device_rows(self):
        """Every device row: its table row, its number and its cells."""
        rows = []
        t = self.table
        for r in range(t.rows()):
            texts = t.row_texts(r)
            if texts[IP] == "" and texts[UID] == "":
                continue
            rows.append({"row": r, "number": t.row_header(r), "texts": texts})
        return rows

    def subheaders(self):
        t = self.table
        return [(r, t.text(r, NAME)) for r in range(t.rows()) if t.text(r, UID) == "" and t.text(r, IP) == ""]

    def row_of(self, uid):
        for d in self.device_rows():
            if d["texts"][UID] == uid:
                return d["row"]
        raise AssertionError("no row for %s" % uid)

    def group_rows(self, title):
        subs = self.subheaders()
        for i, (r, text) in enumerate(subs):
            if text == title:
                end = subs[i + 1][0] if i + 1 < len(subs) else self.table.rows()
                return r, list(range(r + 1, end))
        raise AssertionError("no group %r" % title)

    def cell(self, row, column):
        return self.table.cell_centre(row, column)

    def select(self, rows):
        """Clicks rows in or out of the selection until exactly these are selected."""
        want = sorted(rows)
        for r in sorted(set(self.table.selected_rows()) ^ set(want)):
            self.desktop.click(*self.cell(r, MAC))
        W.wait_for("rows %s selected" % want, lambda: self.table.selected_rows() == want)

    def edit_text_cell(self, row, column, text):
        # The double-click opens the editor before the keys that follow arrive.
        self.desktop.double_click(*self.cell(row, column))
        self.desktop.key("ctrl+a")
        self.desktop.type(text)
        self.desktop.key("Return")
        W.wait_for("the new text in row %d" % row,
                   lambda: self.table.text(row, column).rstrip() == text)

    def choose_in_combo(self, row, column, steps):
        """Opens the combo box of a cell by a click and moves its choice by steps."""
        self.desktop.click(*self.cell(row, column))
        self.desktop.key(*(["Down"] * steps if steps > 0 else ["Up"] * -steps), "Return")

    def fill(self, field, text):
        self.desktop.click(*W.centre(field))
        self.desktop.key("ctrl+a")
        self.desktop.type(text)
        W.wait_for("%r in the field" % text, lambda: W.text_of(field) == text)

    def address_dialog(self, row, address, gap, auto, count, picture=None):
        self.desktop.double_click(*self.cell(row, ADDRESS))
        dlg = W.dialog(self.app, "Configure Address Settings")
        W.find(dlg, "label", "Number of devices selected: %d" % count, timeout=5)
        self.fill(W.find(dlg, "text"), str(address))
        self.fill(W.find(dlg, "spin button"), str(gap))
        box = W.find(dlg, "check box", "Auto address")
        if W.is_checked(box) != auto:
            self.desktop.click(*W.centre(box))
            W.wait_for("Auto address ticked", lambda: W.is_checked(box) == auto)
        if picture:
            self.screenshot(picture, dlg)
        self.desktop.click(*W.centre(W.find(dlg, "push button", "Apply")))
        W.wait_for("the address dialog to close",
                   lambda: all(n != "Configure Address Settings" for _, n, _ in W.frames(self.app)))

    def ip_dialog(self, row, new_ip):
        self.desktop.double_click(*self.cell(row, IP))
        dlg = W.dialog(self.app, "Configure Network Settings")
        fields = W.wait_for("the two address fields", lambda: len(W.find_all(dlg, "text")) == 2
                            and W.find_all(dlg, "text"))
        expect(W.text_of(fields[0]) == self.table.text(row, IP), "the dialog shows another address")
        self.fill(fields[0], new_ip)
        self.desktop.click(*W.centre(W.find(dlg, "push button", "OK")))
        W.wait_for("the network dialog to close",
                   lambda: all(n != "Configure Network Settings" for _, n, _ in W.frames(self.app)))

    def wait_discovery(self, timeout=60.0):
        """Follows a discovery to its end; returns the progress texts seen on the button."""
        seen = []
        deadline = time.monotonic() + timeout
        while True:
            name = self.discovery_button().name
            if not seen or seen[-1] != name:
                seen.append(name)
            extra = self.other_windows()  # "Network Interference" above all
            expect(not extra, "a window opened during the discovery: %s" % extra)
            if name == "Discover RDM Devices" and len(seen) > 1 and self.table.rows() > 0:
                return seen
            expect(time.monotonic() < deadline, "the discovery did not end: %s" % seen[-3:])
            time.sleep(0.05)


def expected_table(fixtures):
    """Groups by model and version, each sorted by UID, groups in text order."""
    groups = {}
    for f in fixtures.values():
        groups.setdefault((f["model"], f["firmware"]), []).append(f)
    return [("%s Ver. %s" % key, sorted(groups[key], key=lambda f: f["uid"])) for key in sorted(groups)]


def uid_of(f):
    return f["uid"].replace(":", "")


class Session:
    """One run of corvane-gui against the demo rig, step by step. `expected`
    holds what every fixture must show, `pending` the edits made in the table
    that Apply is still to send."""

    SPOT_GROUP = "Corvane Spot 300 Ver. 1.2.3"

    def __init__(self, ctx, desktop):
        self.ctx, self.rig, self.desktop = ctx, ctx.rig, desktop
        self.shots = ctx.out_dir
        self.fixtures = self.rig.state()
        self.expected = {ip: settings(f) for ip, f in self.fixtures.items()}
        self.pending = {}
        self.by_name = {f["shortName"]: f for f in self.fixtures.values()}
        # The file for the firmware tab: spots only, above every spot's version.
        self.firmware = alf_file(os.path.join(ctx.work, "spot-1.4.0.alf"), (1, 4, 0), [0x0101], 1500)
        with open(self.firmware, "rb") as f:
            self.image = f.read()
        self.work = os.path.join(ctx.work, "gui")
        os.makedirs(self.work)
        self.gui = None
        self.win = None

    def edited(self, fixture, **fields):
        self.pending.setdefault(fixture["ip"], {}).update(fields)

    def fixture_of_row(self, row):
        uid = self.win.table.text(row, UID)
        return next(f for f in self.fixtures.values() if uid_of(f) == uid)

    def auto_address(self, title, start, gap, picture=None):
        """Selects a group by its subheader and gives it addresses in table order."""
        win = self.win
        win.select([])
        sub, members = win.group_rows(title)
        win.desktop.click(*win.cell(sub, NAME))
        W.wait_for("the group %r selected" % title, lambda: win.table.selected_rows() == members)
        win.address_dialog(members[0], start, gap, True, len(members), picture)
        address = start
        for r in members:
            f = self.fixture_of_row(r)
            expect(win.table.text(r, ADDRESS) == str(address),
                   "row %d: address %s, not %d" % (r, win.table.text(r, ADDRESS), address))
            self.edited(f, startAddress=address)
            address += gap + int(win.table.text(r, FOOTPRINT)) + f["controlChannel"]
        win.select([])
        return [uid_of(self.fixture_of_row(r)) for r in members]

    # ---- the steps, in the order of a working session ----------------------------

    def start_up(self):
        """start-up: the window comes up and its own discovery fills the table in groups"""
        self.desktop.write_settings(ORGANISATION, APPLICATION,
                                    # A technician's settings: the window large on the screen;
                                    # the log is not handed to an editor when logging ends.
                                    "[General]\ndebugModeCounter=-1\n\n"
                                    "[MainWindow]\nsize=@Size(1600 820)\npos=@Point(0 0)\n")
        self.gui = self.desktop.start([os.path.join(self.ctx.bin_dir, "corvane-gui"), self.firmware],
                                      self.work, "gui.log")
        self.app = W.application("corvane-gui")
        win = self.win = Window(self.desktop, self.app)
        progress = win.wait_discovery()
        expect(any(re.fullmatch(r"Stop Discovery \d+/12", p) for p in progress),
               "no progress on the button: %s" % progress)
        groups = expected_table(self.fixtures)
        expect([t for _, t in win.subheaders()] == [t for t, _ in groups], "groups %s" % win.subheaders())
        rows = win.device_rows()
        expect(len(rows) == 12, "%d device rows" % len(rows))
        want = [f for _, members in groups for f in members]
        for number, (row, f) in enumerate(zip(rows, want), start=1):
            t = row["texts"]
            expect(row["number"] == str(number), "row number %r" % row["number"])
            expect((t[NAME], t[IP], t[MAC], t[UID], t[UNIVERSE], t[ADDRESS]) ==
                   (f["longName"], f["ip"], f["mac"], uid_of(f), str(f["portAddress"]), str(f["startAddress"])),
                   "row %d shows %s for %s" % (number, t, f["ip"]))
        win.screenshot(os.path.join(self.shots, "rdm-devices.png"))

    def rename(self):
        """rename a fixture in its Name cell"""
        spot = self.by_name["Spot 1"]
        self.win.edit_text_cell(self.win.row_of(uid_of(spot)), NAME, "Front Spot 1")
        self.edited(spot, longName="Front Spot 1")
        self.win.select([])

    def universe(self):
        """a universe typed into one of three selected rows is copied to the other two"""
        win = self.win
        strobes = [self.by_name[n] for n in ("Strobe 1", "Strobe 2", "Strobe 3")]
        rows = [win.row_of(uid_of(f)) for f in strobes]
        win.select(rows)
        win.edit_text_cell(rows[1], UNIVERSE, "5")
        for r in rows:
            W.wait_for("universe 5 in row %d" % r, lambda r=r: win.table.text(r, UNIVERSE) == "5")
        for f in strobes:
            self.edited(f, net=0, subNet=0, universe=5, portAddress=5)
        win.select([])

    def addresses(self):
        """auto-address a group through the address dialog"""
        self.auto_address(self.SPOT_GROUP, 101, 2, os.path.join(self.shots, "address-dialog.png"))

    def personality_and_ip(self):
        """change a personality and, in the IP dialog, one fixture's address"""
        win = self.win
        wash = self.by_name["Wash 1"]
        win.choose_in_combo(win.row_of(uid_of(wash)), PERSONALITIES, 1)
        self.edited(wash, personality=wash["personality"] + 1)
        wash = self.by_name["Wash 4"]
        row = win.row_of(uid_of(wash))
        win.ip_dialog(row, "2.0.0.118")
        W.wait_for("the new address in the table", lambda: win.table.text(row, IP) == "2.0.0.118")
        # The IP dialog's change leaves the fixture's default gateway as it was.
        self.edited(wash, ip="2.0.0.118")
        win.select([])
        win.screenshot(os.path.join(self.shots, "rdm-devices-edited.png"))

    def apply(self, what="the edits"):
        """Apply: the fixtures end with exactly the edits made in the table, nothing else changed"""
        win, rig = self.win, self.rig
        want = {ip: dict(fields, **self.pending.get(ip, {})) for ip, fields in self.expected.items()}
        win.press("Apply Changes")
        rig.wait("%s applied" % what, lambda st: all(settings(st[ip]) == w for ip, w in want.items()))
        # The walk is over when Apply greys out; nothing else arrives after it.
        W.wait_for("Apply to grey out", lambda: not W.is_enabled(win.button("Apply Changes")))
        time.sleep(1.0)
        st = rig.state()
        for ip, w in want.items():
            expect(settings(st[ip]) == w, "%s holds %s, not %s" % (ip, settings(st[ip]), w))
        self.expected, self.pending = want, {}

    def identify(self):
        """identify: the selected fixtures locate; all are normal again after it is switched off"""
        win, rig = self.win, self.rig
        washes = [self.by_name["Wash 2"], self.by_name["Wash 3"]]
        win.select([win.row_of(uid_of(f)) for f in washes])
        chosen = {f["ip"] for f in washes}
        win.press("Identify")
        rig.wait("locate on exactly the selected fixtures",
                 lambda st: all(f["locate"] == (ip in chosen) for ip, f in st.items()))
        rig.clear_journal()
        off = time.time() * 1000
        win.press("Identify")
        st = rig.wait("every fixture back to normal", lambda st: not any(f["locate"] for f in st.values()))
        back = [e["t"] for e in rig.journal() if e.get("dir") == "state" and e.get("field") == "locate"]
        if back:
            print("   normal indication %.1f s after identify was switched off" % ((min(back) - off) / 1000))
        # Identify switches the indication only: nothing else changes.
        for ip, want in self.expected.items():
            expect(settings(st[ip]) == want, "identify changed %s: %s" % (ip, settings(st[ip])))
        win.select([])

    def reorder(self):
        """reorder a group by dragging, leave reorder mode, auto-address it again: the fixtures follow the new order"""
        win = self.win
        win.select([])
        win.press("Reorder Devices")
        win.answer("Reorder Mode Active", "OK")
        win.button("Exit Reorder Mode")
        _, members = win.group_rows(self.SPOT_GROUP)
        before = [win.table.text(r, UID) for r in members]
        # The last spot dragged onto the first one's row.
        win.desktop.drag(*win.cell(members[-1], MAC), *win.cell(members[0], MAC))
        _, members = win.group_rows(self.SPOT_GROUP)
        W.wait_for("the spots in a new order",
                   lambda: [win.table.text(r, UID) for r in members] not in ([], before))
        after = [win.table.text(r, UID) for r in members]
        expect(sorted(after) == sorted(before), "the group holds %s, not %s" % (after, before))
        numbers = [d["number"] for d in win.device_rows()]
        expect(numbers == [str(n) for n in range(1, 13)], "row numbers after the drop: %s" % numbers)
        win.press("Exit Reorder Mode")
        win.button("Reorder Devices")
        order = self.auto_address(self.SPOT_GROUP, 201, 0)
        expect(order == after, "addressed in the order %s, not %s" % (order, after))
        self.apply("the addresses in the new order")
        by_uid = {uid_of(f): f["ip"] for f in self.fixtures.values()}
        addresses = [self.expected[by_uid[u]]["startAddress"] for u in after]
        expect(addresses == sorted(addresses) and addresses[0] == 201,
               "the fixtures hold %s in the new order" % addresses)
        win.screenshot(os.path.join(self.shots, "rdm-devices-reordered.png"))

    def firmware_tab(self):
        """firmware tab: the path from the command line, detection, upload to two fixtures"""
        win, rig = self.win, self.rig
        win.tab("Firmware Update")
        path_field = W.find(win.frame, "text")
        W.wait_for("the path from the command line", lambda: W.text_of(path_field) == self.firmware)
        W.find(win.frame, "label", "Target Version: v1.4.0")
        ft = win.firmware_table
        spots = sorted(ip for ip, f in self.fixtures.items() if f["oem"] == 0x0101)
        win.press("Discover Fixtures")
        win.button("Discovery in Progress...")
        W.wait_for("the detection to end", lambda: win.button("Discover Fixtures", 1), 60)
        shown = sorted(ft.text(r, 1) for r in range(ft.rows()))
        expect(shown == spots, "detection lists %s" % shown)
        win.screenshot(os.path.join(self.shots, "firmware-detected.png"))
        targets = sorted(ip for ip in spots if self.fixtures[ip]["firmware"] == "1.2.3")[:2]
        for r in range(ft.rows()):
            if ft.text(r, 1) in targets:
                win.desktop.click(*ft.cell_centre(r, 1))
        W.wait_for("two rows selected", lambda: len(ft.selected_rows()) == 2)
        win.press("Upload to Fixtures")
        rows = [r for r in range(ft.rows()) if ft.text(r, 1) in targets]
        # A successful upload writes the new version into its row.
        W.wait_for("both uploads to end", lambda: all(ft.text(r, 2) == "1.4.0" for r in rows)
                   and win.button("Upload to Fixtures", 1), 120)
        for r in range(ft.rows()):
            ip = ft.text(r, 1)
            want = "1.4.0" if ip in targets else self.fixtures[ip]["firmware"]
            expect(ft.text(r, 2) == want, "%s shows version %s" % (ip, ft.text(r, 2)))
        win.screenshot(os.path.join(self.shots, "firmware-uploaded.png"))
        for ip in spots:
            f = rig.fixture(ip)
            if ip in targets:
                expect(f["firmware"] == "1.4.0", "%s reports %s" % (ip, f["firmware"]))
                got = base64.b64decode(rig.request(cmd="firmware", ip=ip)["base64"])
                expect(got == self.image, "%s holds another image" % ip)
            else:
                expect(f["firmware"] == self.fixtures[ip]["firmware"], "%s was updated" % ip)
        expect(not win.other_windows(), "a box after the uploads: %s" % win.other_windows())

    def logging(self):
        """logging mode: the program starts again, and operations.log holds the discovery's device lines"""
        win = self.win
        win.tab("RDM Devices")
        old = self.app.get_process_id()
        win.press("Logging")
        win.answer("Enable Logging Mode", "Yes")
        status = self.gui.wait(timeout=30)
        expect(status == 0, "the first run ended with status %d" % status)
        expect("DebugMode=true" in self.desktop.read_settings(ORGANISATION, APPLICATION), "DebugMode not stored")
        self.app = W.application("corvane-gui", exclude_pids=(old,))
        try:
            win = self.win = Window(self.desktop, self.app)
            win.button("Exit Logging")
            win.wait_discovery()
            expect(len(win.device_rows()) == 12, "the new run shows %d fixtures" % len(win.device_rows()))
            log = os.path.join(self.work, "operations.log")
            ips = [f["ip"] for f in self.rig.state().values()]

            def every_device_line():
                with open(log) as f:
                    text = f.read()
                return all(re.search(r'^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Debug: Name: .* IP: "%s"' % re.escape(ip),
                                     text, re.M) for ip in ips)
            W.wait_for("every fixture's device line in operations.log", every_device_line, 20)
        finally:
            # The new run is no child of ours; it ends here, by its process id.
            os.kill(self.app.get_process_id(), signal.SIGTERM)


STEPS = [Session.start_up, Session.rename, Session.universe, Session.addresses, Session.personality_and_ip,
         Session.apply, Session.identify, Session.reorder, Session.firmware_tab, Session.logging]


def session(ctx):
    ctx.rig.load(ctx.rig_file)
    desktop = Desktop(1920, 1080)
    try:
        s = Session(ctx, desktop)
        try:
            for run_step in STEPS:
                with ctx.step(run_step.__doc__):
                    run_step(s)
        except BaseException:
            print("corvane-gui output (last lines):\n" + desktop.log_text("gui.log"), flush=True)
            raise
    finally:
        desktop.close()
