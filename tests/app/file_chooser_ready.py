#!/usr/bin/python3
"""Asks the accessibility bus once whether the file chooser of the program
with process id PID would take a Return in its location field now: the
field holds TEXT and the dialog's default button (its Open) is sensitive.

GTK's chooser keeps Open insensitive until the field's text counts as the
selection, which it does only once the text has stood unchanged for a
moment; until then a Return in the field does nothing at all. That state is
the one GTK itself consults, read from the chooser's accessible tree.

Exits 0 when both hold, 1 when not yet (printing what it saw), 2 when there
is no accessibility bus to ask or no binding to ask it with."""

import sys

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as missing:
    # Asking again would never help: say so at once.
    print("the accessibility bindings are missing (scripts/bootstrap installs them):", missing)
    sys.exit(2)

# The file list holds a row per file of the folder shown: nothing asked for
# is in it, and walking it costs a call per cell.
SKIPPED_ROLES = {Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.TREE, Atspi.Role.LIST}


def walk(node, found):
    role = node.get_role()
    if role in SKIPPED_ROLES:
        return
    states = node.get_state_set()
    if role == Atspi.Role.PUSH_BUTTON and states.contains(Atspi.StateType.IS_DEFAULT):
        found["default_sensitive"] = states.contains(Atspi.StateType.SENSITIVE)
    if states.contains(Atspi.StateType.EDITABLE) and "Text" in node.get_interfaces():
        found["texts"].append(node.get_text(0, -1))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, found)


def main():
    pid, text = int(sys.argv[1]), sys.argv[2]
    try:
        desktop = Atspi.get_desktop(0)
        apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    except GLib.Error as error:
        print("no accessibility bus:", error.message)
        return 2
    try:
        program = [app for app in apps if app is not None and app.get_process_id() == pid]
        if not program:
            print("the program is not on the accessibility bus")
            return 1
        windows = [program[0].get_child_at_index(i) for i in range(program[0].get_child_count())]
        choosers = [w for w in windows if w is not None and w.get_role() == Atspi.Role.FILE_CHOOSER]
        if not choosers:
            print("no file chooser among the program's windows")
            return 1
        found = {"default_sensitive": None, "texts": []}
        walk(choosers[0], found)
    except GLib.Error as error:
        # A busy program answers late, and a node may go while it is read.
        print("the chooser did not answer:", error.message)
        return 1
    print("default button sensitive:", found["default_sensitive"], "fields:", found["texts"])
    return 0 if found["default_sensitive"] and text in found["texts"] else 1


if __name__ == "__main__":
    sys.exit(main())
