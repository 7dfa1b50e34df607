#!/usr/bin/python3
"""Prints what a screen reader finds of a running program on the accessibility bus.

Usage: atspi_tree.py <pid> [seconds to wait for the program, default 60]

One line per object, depth first, fields separated by tabs:
  depth  role  name  states  text  x,y,w,h  labels
states are the ones the checks ask about (showing, focused, selected, checked, editable,
read-only, focusable); text is the content of objects with a text interface, line breaks
written as \\n; the box is the object's place on the screen; labels are the names of the
objects it is labelled by (a label whose buddy it is), separated by |.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

STATES = [
    ("showing", Atspi.StateType.SHOWING),
    ("focused", Atspi.StateType.FOCUSED),
    ("selected", Atspi.StateType.SELECTED),
    ("checked", Atspi.StateType.CHECKED),
    ("editable", Atspi.StateType.EDITABLE),
    ("read-only", Atspi.StateType.READ_ONLY),
    ("focusable", Atspi.StateType.FOCUSABLE),
]


def find_application(pid, seconds):
    end = time.monotonic() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
                    return app
            except gi.repository.GLib.Error:
                pass
        if time.monotonic() >= end:
            return None
        time.sleep(0.3)


def clean(s):
    return (s or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def line(obj, depth):
    states = obj.get_state_set()
    flags = ",".join(n for n, s in STATES if states.contains(s))
    text = ""
    if "Text" in obj.get_interfaces():
        text = Atspi.Text.get_text(obj, 0, Atspi.Text.get_character_count(obj))
    box = obj.get_extents(Atspi.CoordType.SCREEN)
    labels = []
    for relation in obj.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for i in range(relation.get_n_targets()):
                labels.append(clean(relation.get_target(i).get_name()))
    return "\t".join([str(depth), obj.get_role_name(), clean(obj.get_name()), flags, clean(text),
                      f"{box.x},{box.y},{box.width},{box.height}", "|".join(labels)])


def walk(obj, depth, out):
    out.append(line(obj, depth))
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    app = find_application(pid, seconds)
    if app is None:
        print(f"no accessible application with process {pid} on the accessibility bus", file=sys.stderr)
        return 1
    out = []
    walk(app, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
