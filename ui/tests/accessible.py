#!/usr/bin/python3
# What assistive technology sees of a running application (AT-SPI), for compositors that take
# no virtual keyboard and show nothing of their windows to a test:
#   accessible.py press APPLICATION BUTTON   presses the push button named BUTTON
#   accessible.py describe APPLICATION       prints "ROLE X Y WIDTH HEIGHT NAME" for each of its
#                                            objects that is showing, in window coordinates (a
#                                            role of several words joined by "-")
# Each waits up to 10 s for the application (and the button) to show; exit status 1 if not.
import sys
import time

import pyatspi


def objects(node):
    yield node
    try:
        children = list(node)
    except Exception:  # an object that went meanwhile
        return
    for child in children:
        if child is not None:
            yield from objects(child)


# The applications of that name: GTK, which Qt's GTK platform theme brings, registers one of
# its own, with nothing in it, beside Qt's.
def applications(name):
    return [app for app in pyatspi.Registry.getDesktop(0)
            if app is not None and app.name.lower() == name.lower()]


def press(app, button):
    for node in objects(app):
        try:
            if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == button:
                node.queryAction().doAction(0)
                return True
        except Exception:  # an object that went meanwhile
            continue
    return False


def describe(app):
    lines = []
    for node in objects(app):
        try:
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        except Exception:  # no component: the application itself
            continue
        role = node.getRoleName().replace(" ", "-")
        lines.append(f"{role} {box.x} {box.y} {box.width} {box.height} {node.name}")
    if lines:
        print("\n".join(lines))
    return bool(lines)


command, name = sys.argv[1], sys.argv[2]
for _ in range(100):
    for app in applications(name):
        if press(app, sys.argv[3]) if command == "press" else describe(app):
            sys.exit(0)
    time.sleep(0.1)
sys.exit(1)
