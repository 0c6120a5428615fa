"""The window as the accessibility bus shows it: widgets found by role and
name, tables read cell by cell, positions on the screen for real input.

Nothing is cached: every read asks the program again, so what the test sees
is what the program shows at that moment.
"""

import time

import pyatspi
from gi.repository import Atspi


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=30.0, interval=0.1):
    """Calls probe until it returns something true; returns that."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as e:  # a widget that went away while being read
            last_error = e
        if time.monotonic() > deadline:
            raise Timeout("waited %.0f s for %s%s" % (timeout, what,
                                                        " (last error: %s)" % last_error if last_error else ""))
        time.sleep(interval)


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    return [a for a in desktop if a is not None]


def application(name, exclude_pids=(), timeout=30.0):
    def probe():
        for app in applications():
            try:
                if app.name == name and app.get_process_id() not in exclude_pids:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            except Exception:
                continue
        return None
    return wait_for("the program %s on the accessibility bus" % name, probe, timeout)


def role(acc):
    return acc.getRoleName()


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def find_all(root, role_name=None, name=None, prune_tables=True):
    """Every descendant with this role and name; tables are not entered
    unless a table cell is wanted."""
    found = []
    stack = [root]
    while stack:
        acc = stack.pop()
        try:
            r = role(acc)
            n = acc.name
        except Exception:
            continue
        if (role_name is None or r == role_name) and (name is None or n == name) and acc is not root:
            found.append(acc)
        if prune_tables and r == "table" and role_name not in ("table cell", "table row header",
                                                               "table column header"):
            continue
        try:
            stack.extend(reversed(children(acc)))
        except Exception:
            continue
    return found


def find(root, role_name, name=None, timeout=15.0):
    return wait_for("%s %r" % (role_name, name),
                    lambda: (find_all(root, role_name, name) or [None])[0], timeout)


def frames(app):
    """The program's top-level windows: its main window and open dialogs."""
    out = []
    for acc in children(app):
        try:
            out.append((role(acc), acc.name, acc))
        except Exception:
            continue
    return out


def dialog(app, title, timeout=15.0):
    def probe():
        for r, n, acc in frames(app):
            if n == title and r in ("dialog", "alert", "frame", "window"):
                return acc
        return None
    return wait_for("the window %r" % title, probe, timeout)


def is_showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def is_enabled(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_ENABLED)
    except Exception:
        return False


def is_checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def centre(acc):
    x, y, w, h = extents(acc)
    if w <= 0 or h <= 0:
        raise AssertionError("%s %r has no place on the screen" % (role(acc), acc.name))
    return x + w // 2, y + h // 2


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return acc.name


class Table:
    """A table widget read through the bus: cells by row and column."""

    def __init__(self, acc):
        self.acc = acc

    @property
    def iface(self):
        return self.acc.queryTable()

    def rows(self):
        return self.iface.nRows

    def columns(self):
        return self.iface.nColumns

    def cell(self, row, column):
        return self.iface.getAccessibleAt(row, column)

    def text(self, row, column):
        cell = self.cell(row, column)
        return cell.name if cell is not None else None

    def row_texts(self, row, columns=None):
        iface = self.iface
        cols = range(iface.nColumns) if columns is None else columns
        return [iface.getAccessibleAt(row, c).name for c in cols]

    def all_texts(self, columns=None):
        return [self.row_texts(r, columns) for r in range(self.rows())]

    def row_header(self, row):
        header = self.iface.getRowHeader(row)
        return header.name if header is not None else ""

    def selected_rows(self):
        iface = self.iface
        return sorted(r for r in range(iface.nRows) if iface.isRowSelected(r))

    def cell_centre(self, row, column):
        return centre(self.cell(row, column))

    def column_of(self, header_text):
        iface = self.iface
        for c in range(iface.nColumns):
            header = iface.getColumnHeader(c)
            if header is not None and header.name == header_text:
                return c
        raise AssertionError("no column %r" % header_text)
