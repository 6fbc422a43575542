#!/usr/bin/env python3
"""Reads one program's accessibility tree over AT-SPI, as a screen reader does.

Usage: accessibility-reader.py <pid> <command> [argument]
  controls [window]   every control a person can reach (showing and visible, text fields included), one a line:
                      "named|unnamed<TAB>role<TAB>name<TAB>path"; only the window titled so when given
  labels <window>     the texts the window titled so shows (labels and read-only texts), one a line, a line break
                      in a text as \n
  focused             the control holding the keyboard focus (in a painted list, the row's button the keys reached):
                      "role<TAB>name<TAB>x y width height" (screen pixels)
  text <name>         the text of the object called <name>
  act <name>          runs the first action of the showing control called <name>
  states <name>       the states of the showing object called <name>, space-separated (checked, selected, …)
  extents <name>      where the showing object called <name> stands: "x y width height" (screen pixels)
                      (where a control and a label share a name, these commands take the control)
  listen <seconds>    prints each text insertion into the program's objects as "inserted<TAB>name<TAB>text" (a line
                      break in the text as \n)
                      until the time is up (flushed line by line, so a caller can wait on the output)
  changes <seconds>   prints each change of a name, description or value the program tells the bus of until the
                      time is up, as "kind<TAB>role<TAB>name" (kind: accessible-name, accessible-description,
                      accessible-value or value-changed), after a first line "listening"
Exits 3 when the program is not on the bus (yet), 4 when a named object is not found.

What a screen reader says (the pid is not used):
  orca <log> <folder> runs Debian's Orca with its preferences in <folder> and its debug log in <log>, written line
                      by line so that a caller can wait on what it says
  said <log> [line]   what Orca spoke after line <line> of its debug log (0: from the start), one utterance a line
"""
import builtins
import re
import runpy
import sys

import pyatspi
from gi.repository import GLib

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_LINK,
    pyatspi.ROLE_TABLE_CELL,
    pyatspi.ROLE_TREE_ITEM,
}


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def showing(accessible):
    states = accessible.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def walk(accessible, path, depth=0):
    """Yields (accessible, path) for everything showing below `accessible`; hidden branches are skipped."""
    if depth > 60:
        return
    for index in range(accessible.childCount):
        try:
            child = accessible.getChildAtIndex(index)
        except GLib.Error:
            continue
        if child is None or not showing(child):
            continue
        here = f"{path}/{child.getRoleName()}[{index}]"
        yield child, here
        yield from walk(child, here, depth + 1)


def windows(app, title):
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is None or not showing(window):
            continue
        if title is None or window.name == title:
            yield window


def control_lines(app, title):
    for window in windows(app, title):
        for accessible, path in walk(window, window.name or "(window)"):
            if accessible.getRole() not in CONTROL_ROLES:
                continue
            if accessible.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_TABLE_CELL) and not \
                    accessible.getState().contains(pyatspi.STATE_FOCUSABLE):
                continue
            name = (accessible.name or "").strip()
            yield f"{'named' if name else 'unnamed'}\t{accessible.getRoleName()}\t{name}\t{path}"


LABEL_ROLES = {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_TEXT}


def label_lines(app, title):
    for window in windows(app, title):
        for accessible, _ in walk(window, ""):
            if accessible.getRole() not in LABEL_ROLES:
                continue
            text = accessible.name or ""
            if not text and accessible.getRole() == pyatspi.ROLE_TEXT:
                text = accessible.queryText().getText(0, -1)
            if text.strip():
                yield text.replace("\\", "\\\\").replace("\n", "\\n")


def find(app, name):
    """The showing object called `name`: a control before anything else so called (a row's title names its switch)."""
    other = None
    for window in windows(app, None):
        if window.name == name and other is None:
            other = window
        for accessible, _ in walk(window, ""):
            if accessible.name != name:
                continue
            if accessible.getRole() in CONTROL_ROLES:
                return accessible
            if other is None:
                other = accessible
    return other


def focused_row_button(accessible):
    """The button the keys reached inside a row of a painted list that holds the keyboard focus, or None."""
    if accessible.getRole() != pyatspi.ROLE_LIST:
        return None
    for row in range(accessible.childCount):
        item = accessible.getChildAtIndex(row)
        for index in range(item.childCount if item is not None else 0):
            button = item.getChildAtIndex(index)
            if (button is not None and button.getRole() == pyatspi.ROLE_PUSH_BUTTON
                    and button.getState().contains(pyatspi.STATE_FOCUSED)):
                return button
    return None


def focused(app):
    for window in windows(app, None):
        for accessible, _ in walk(window, ""):
            if accessible.getState().contains(pyatspi.STATE_FOCUSED):
                return focused_row_button(accessible) or accessible
    return None


def listen(pid, seconds):
    def inserted(event):
        try:
            if event.source.get_process_id() != pid:
                return
            text = str(event.any_data).replace("\\", "\\\\").replace("\n", "\\n")
            print(f"inserted\t{event.source.name}\t{text}", flush=True)
        except GLib.Error:
            pass

    pyatspi.Registry.registerEventListener(inserted, "object:text-changed:insert")
    print("listening", flush=True)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()


def changes(pid, seconds):
    def changed(event):
        try:
            if event.source.get_process_id() != pid:
                return
            kind = event.type.split(":")[-1] if "property-change" in event.type else "value-changed"
            print(f"{kind}\t{event.source.getRoleName()}\t{event.source.name or ''}", flush=True)
        except GLib.Error:
            pass

    for kind in ("object:property-change:accessible-name", "object:property-change:accessible-description",
                 "object:property-change:accessible-value", "object:value-changed"):
        pyatspi.Registry.registerEventListener(changed, kind)
    print("listening", flush=True)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()


def run_orca(log, folder):
    """Orca as Debian ships it, with two changes around it: its debug log is opened line-buffered (Orca buffers it
    in blocks), and it runs beside the Orca of another test on another desktop (it refuses to when any other process
    of the user is called orca)."""
    real_open = builtins.open

    def open_log_by_lines(file, mode="r", buffering=-1, *rest, **named):
        if file == log and "w" in mode:
            buffering = 1
        return real_open(file, mode, buffering, *rest, **named)

    builtins.open = open_log_by_lines
    sys.argv = ["orca", "--user-prefs", folder, "--disable", "braille", "--debug-file", log]
    launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
    launcher["otherOrcas"] = lambda: []
    sys.exit(launcher["main"]())


# "… - SPEECH OUTPUT: 'text'" followed by an optional voice and the voice's settings.
SPOKEN = re.compile(r" - SPEECH OUTPUT: '(.*)'(?: voice=\S+)?(?:None|\{.*\})?$")


def said(log, after):
    with open(log, encoding="utf-8", errors="replace") as lines:
        for number, line in enumerate(lines, 1):
            if number <= after:
                continue
            found = SPOKEN.search(line.rstrip("\n"))
            if found and found.group(1).strip():
                print(found.group(1))


def main():
    pid = int(sys.argv[1])
    command = sys.argv[2]
    argument = sys.argv[3] if len(sys.argv) > 3 else None
    if command == "orca":
        run_orca(argument, sys.argv[4])
        return 0
    if command == "said":
        said(argument, int(sys.argv[4]) if len(sys.argv) > 4 else 0)
        return 0
    if command == "listen":
        listen(pid, float(argument))
        return 0
    if command == "changes":
        changes(pid, float(argument))
        return 0
    app = application(pid)
    if app is None:
        return 3
    if command == "controls":
        for line in control_lines(app, argument):
            print(line)
        return 0
    if command == "labels":
        for line in label_lines(app, argument):
            print(line)
        return 0
    if command == "focused":
        accessible = focused(app)
        if accessible is None:
            return 4
        x, y, width, height = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(f"{accessible.getRoleName()}\t{accessible.name or ''}\t{x} {y} {width} {height}")
        return 0
    accessible = find(app, argument)
    if accessible is None:
        return 4
    if command == "text":
        print(accessible.queryText().getText(0, -1))
        return 0
    if command == "states":
        states = accessible.getState().getStates()
        print(" ".join(sorted(pyatspi.stateToString(state) for state in states)))
        return 0
    if command == "extents":
        x, y, width, height = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(f"{x} {y} {width} {height}")
        return 0
    if command == "act":
        accessible.queryAction().doAction(0)
        return 0
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
