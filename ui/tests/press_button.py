#!/usr/bin/python3
# press_button.py APPLICATION BUTTON: presses the push button named BUTTON of the running
# application named APPLICATION through the accessibility tree (AT-SPI), as assistive technology
# would, once it shows; for a compositor that takes no virtual keyboard. Exit status 1 when no
# such button showed within 10 s.
import sys
import time

import pyatspi


def find(node, role, name):
    try:
        if node.getRole() == role and node.name == name:
            return node
        for child in node:
            if child is not None:
                found = find(child, role, name)
                if found is not None:
                    return found
    except Exception:  # an object that went meanwhile
        pass
    return None


application, button = sys.argv[1], sys.argv[2]
for _ in range(100):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name.lower() == application.lower():
            found = find(app, pyatspi.ROLE_PUSH_BUTTON, button)
            if found is not None:
                found.queryAction().doAction(0)
                sys.exit(0)
    time.sleep(0.1)
sys.exit(1)
