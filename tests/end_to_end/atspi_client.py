#!/usr/bin/python3
"""Drives the running ZT-9 window through the accessibility bus (AT-SPI), as a screen reader
or an automation tool does: presses keys by their accessible names, and reads back the display,
its description, the keys' names and the dialogs' controls.

usage: atspi_client.py SCENARIO

The scenarios are tables of steps, run in order; each step is an action and its argument. A
failing step names itself, what it expected and what it found, and the client exits with 1.
Every wait polls against a deadline (ATSPI_DEADLINE seconds, 30 by default), so a slow machine
only makes the run longer.
"""

import os
import sys
import time

import pyatspi
from gi.repository import GLib

DEADLINE = float(os.environ.get("ATSPI_DEADLINE", "30"))

# The line and answer of a calculation, an error, DEF mode, a shifted key, and what the
# display sends as it changes.
CALCULATION = [
    ("press", ["1", "+", "2", "*", "3"]),
    ("line", "1+2*3"),
    ("caret", 5),
    ("selected", ""),
    ("press", ["enter"]),
    ("answer", "7"),
    ("heard", "7"),
    ("selected", "7"),
    ("press", ["1", "/", "0", "enter"]),
    ("answer", "ERROR F"),
    ("heard", "ERROR F"),
    ("selected", "ERROR F"),
    ("press", ["shift"]),
    ("on", "shift"),
    ("key", "!"),
    ("no key", "copy"),
    ("press", ["!"]),
    ("line", "!"),
    ("key", "1"),
    ("press", ["clear", "DEF"]),
    ("description", "DEF mode"),
    ("press", ["shift", "$", "S", "Q", "enter"]),
    ("description", "DEF mode, $SQ"),
    ("press", ["Y", "=", "X", "*", "X", "DEF"]),
    ("description", ""),
    ("press", ["X", "=", "9", "enter", "shift", "$", "S", "Q", "enter"]),
    ("answer", "81"),
]

# The array dialog used through the bus alone: its controls by name, an array added, and the
# array then used on the display.
ARRAY_OPENED = [
    ("open", ("array", "Array setting")),
    ("find", [("list", "Arrays"), ("text", "Array name"), ("text", "Size"),
              ("push button", "Add"), ("push button", "Delete"), ("push button", "OK"),
              ("push button", "Cancel")]),
]
ARRAY_ADDED = [
    ("type", ("Array name", "v")),
    ("type", ("Size", "7")),
    ("press dialog", "Add"),
    ("list has", ("Arrays", "V(7)")),
]
ARRAY_USED = [
    ("close", "OK"),
    ("press", ["V", "shift", "(", "7", "shift", ")", "=", "2", ".", "5", "enter"]),
    ("answer", "2.5"),
]
# A screen reader is told of the line added, from the control that holds the focus: under X11
# the dialog has it; a headless compositor gives no window the keyboard.
ARRAY_TOLD = [("told", "V(7) added")]
# Why a size cannot be added is told as it is typed into the box that holds the focus.
ARRAY_REASON_TOLD = [
    ("focus", "Size"),
    ("type", ("Size", "0")),
    ("told", "The size must be at least 1."),
]

# The window's menu from the Menu key: among the application's children while it is open, where
# a screen reader finds the object that has the focus. Synthetic keys need X11, and a window
# that holds the keyboard: no window manager gives it back when a dialog closes.
WINDOW_MENU = [
    ("key press", 0xFF67),
    ("child", ("popup menu", "ZT-9")),
    ("key press", 0xFF1B),
    ("no child", ("popup menu", "ZT-9")),
]

# The configuration dialog, named for what it is, its controls by name, then Cancel.
CONFIG_DIALOG = [
    ("open", ("Configuration", "Configuration")),
    ("find", [("radio button", "No format"), ("radio button", "Format string"),
              ("text", "Format string"), ("check box", "delete previous file every starting"),
              ("push button", "Import MACRO ..."), ("push button", "Export MACRO ..."),
              ("push button", "OK"), ("push button", "Cancel")]),
    ("close", "Cancel"),
]

# The error detail of 1/0, read and closed with Escape. Synthetic keys need X11.
ERROR_DETAIL = [
    ("press", ["1", "/", "0", "enter"]),
    ("answer", "ERROR F"),
    ("open", ("Error detail", "Error detail")),
    ("reads", ("Messages", "? WARNING")),
    ("escape", "Error detail"),
]

SCENARIOS = {
    # Under X11 the window holds the keyboard focus, which the display reports as its own.
    # Every key edits the display: it is editable, though not through the bus.
    "x11": ([("focused", "Display"), ("editable", "Display")] + CALCULATION + WINDOW_MENU
            + ARRAY_OPENED + ARRAY_REASON_TOLD + ARRAY_ADDED + ARRAY_TOLD + ARRAY_USED
            + CONFIG_DIALOG + ERROR_DETAIL),
    "wayland": CALCULATION + ARRAY_OPENED + ARRAY_ADDED + ARRAY_USED,
}


class Failure(Exception):
    pass


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def poll(what, probe):
    """Returns probe's first true value; fails with what after the deadline."""
    end = time.monotonic() + DEADLINE
    seen = None
    while True:
        pump()
        try:
            value, seen = probe()
        except GLib.Error as error:  # an object that went away while it was read
            value, seen = None, str(error)
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"{what} (waited {DEADLINE:g} s; found {seen!r})")
        time.sleep(0.05)


def states(accessible):
    return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


def named(parent, name, role=None):
    for item in descendants(parent):
        if item.name == name and (role is None or item.getRoleName() == role):
            return item
    return None


class Client:
    def __init__(self):
        self.heard = []
        self.told = []
        pyatspi.Registry.registerEventListener(self.on_text, "object:text-changed:insert")
        pyatspi.Registry.registerEventListener(
            self.on_description, "object:property-change:accessible-description")
        # The library keeps names, descriptions, states and children it has read, and brings
        # them up to date only from the events it receives.
        for kind in ("object:property-change", "object:state-changed", "object:children-changed"):
            pyatspi.Registry.registerEventListener(lambda event: None, kind)
        self.app = poll("no application zt9 on the accessibility bus", self.find_app)
        self.window = poll("no frame ZT-9", lambda: self.top_level("frame", "ZT-9"))
        self.display = poll("no text Display in the window",
                            lambda: self.found(named(self.window, "Display", "text")))
        self.dialog = None

    def on_text(self, event):
        if event.source is not None and event.source.name == "Display":
            self.heard.append(event.any_data)

    def on_description(self, event):
        # What the calculator tells a screen reader comes as a description with its text;
        # Qt's own description changes carry the object instead.
        if isinstance(event.any_data, str) and event.any_data:
            self.told.append(event.any_data)

    def find_app(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "zt9":
                return app, app.name
        return None, None

    def top_level(self, role, name):
        for window in self.app:
            if (window is not None and window.getRoleName() == role and window.name == name
                    and "showing" in states(window)):
                return window, name
        return None, [(w.getRoleName(), w.name) for w in self.app if w is not None]

    @staticmethod
    def found(item):
        return item, item

    def selection(self):
        text = self.display.queryText()
        if text.getNSelections() == 0:
            return ""
        start, end = text.getSelection(0)
        return text.getText(start, end).strip()

    def has_child(self, role, name):
        return any(c is not None and c.getRoleName() == role and c.name == name
                   and "showing" in states(c) for c in self.app)

    def lines(self):
        text = self.display.queryText()
        return text.getText(0, text.characterCount).split("\n")

    def press(self, parent, name):
        key = poll(f"no key named {name!r}", lambda: self.found(named(parent, name)))
        key.queryAction().doAction(0)
        # A pressed key is down until its click has been handled.
        poll(f"the key {name!r} stayed down",
             lambda: ("pressed" not in states(key), states(key)))

    def run(self, action, argument):
        if action == "press":
            for name in argument:
                self.press(self.window, name)
        elif action == "line":
            poll(f"the display's first line is not {argument!r}",
                 lambda: (self.lines()[0] == argument, self.lines()))
        elif action == "caret":
            poll(f"the caret is not at {argument}",
                 lambda: (self.display.queryText().caretOffset == argument,
                          self.display.queryText().caretOffset))
        elif action == "answer":
            poll(f"the display's answer is not {argument!r}",
                 lambda: (self.lines()[-1].strip() == argument, self.lines()))
        elif action == "heard":
            poll(f"no text-changed event brought {argument!r}",
                 lambda: (any(t.strip() == argument for t in self.heard), self.heard))
            self.heard.clear()
        elif action == "told":
            poll(f"no screen reader was told {argument!r}",
                 lambda: (argument in self.told, self.told))
            self.told.clear()
        elif action == "description":
            poll(f"the display's description is not {argument!r}",
                 lambda: (self.display.description == argument, self.display.description))
        elif action in ("focused", "editable"):
            poll(f"{argument} is not {action}",
                 lambda: (action in states(self.display), states(self.display)))
        elif action == "selected":
            # An answer on the display is its selection; nothing else is.
            poll(f"the display's selection is not {argument!r}",
                 lambda: (self.selection() == argument, self.selection()))
        elif action == "key press":
            pyatspi.Registry.generateKeyboardEvent(argument, None, pyatspi.KEY_SYM)
        elif action in ("child", "no child"):
            role, name = argument
            wanted = action == "child"
            poll(f"the application {'lacks' if wanted else 'still has'} its {role} {name!r}",
                 lambda: (self.has_child(role, name) == wanted,
                          [(c.getRoleName(), c.name) for c in self.app if c is not None]))
        elif action == "on":
            key = named(self.window, argument)
            poll(f"{argument} does not read as on",
                 lambda: (key.description == "on", key.description))
        elif action == "key":
            poll(f"no key named {argument!r}", lambda: self.found(named(self.window, argument)))
        elif action == "no key":
            poll(f"a key is still named {argument!r}",
                 lambda: (named(self.window, argument) is None, argument))
        elif action == "open":
            button, title = argument
            self.press(self.window, button)
            self.dialog = poll(f"{button} opened no dialog {title!r}",
                               lambda: self.top_level("dialog", title))
        elif action == "find":
            for role, name in argument:
                poll(f"the dialog has no {role} {name!r}",
                     lambda: self.found(named(self.dialog, name, role)))
        elif action == "type":
            name, text = argument
            named(self.dialog, name, "text").queryEditableText().setTextContents(text)
        elif action == "focus":
            box = named(self.dialog, argument, "text")
            box.queryComponent().grabFocus()
            poll(f"{argument} did not take the focus",
                 lambda: ("focused" in states(box), states(box)))
        elif action == "press dialog":
            self.press(self.dialog, argument)
        elif action == "list has":
            name, item = argument
            poll(f"the list {name!r} has no item {item!r}",
                 lambda: self.found(named(named(self.dialog, name, "list"), item)))
        elif action == "close":
            dialog = self.dialog
            self.press(dialog, argument)
            poll(f"{argument} did not close the dialog",
                 lambda: ("showing" not in states(dialog), states(dialog)))
        elif action == "reads":
            name, part = argument
            text = named(self.dialog, name, "text").queryText()
            poll(f"{name} does not read {part!r}",
                 lambda: (part in text.getText(0, text.characterCount),
                          text.getText(0, text.characterCount)))
        elif action == "escape":
            dialog = self.dialog
            pyatspi.Registry.generateKeyboardEvent(0xFF1B, None, pyatspi.KEY_SYM)
            poll(f"Escape did not close {argument}",
                 lambda: ("showing" not in states(dialog), states(dialog)))
        else:
            raise Failure(f"unknown step {action}")


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        print(f"usage: atspi_client.py {'|'.join(SCENARIOS)}", file=sys.stderr)
        return 2
    try:
        client = Client()
        for number, (action, argument) in enumerate(SCENARIOS[sys.argv[1]], 1):
            print(f"   step {number}: {action} {argument}", flush=True)
            client.run(action, argument)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
