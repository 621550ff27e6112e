#!/usr/bin/python3
# kwin_script.py FILE: has the running KWin load the script FILE over the session bus and run it
# once (KWin reads the file on a thread of its own, so the script stays loaded); what it prints goes to KWin's own log (with QT_LOGGING_RULES set to
# "kwin_scripting.debug=true"). A test reads there what KWin itself holds of its windows, as its
# task manager shows them. Exit status 1 when KWin does not take the script.
import os
import sys

from gi.repository import Gio, GLib

NAME = "pyramona-test-" + str(os.getpid())


def call(bus, path, interface, method, arguments, reply):
    return bus.call_sync("org.kde.KWin", path, interface, method, arguments,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    try:
        (ident,) = call(bus, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                        GLib.Variant("(ss)", (os.path.abspath(sys.argv[1]), NAME)),
                        "(i)").unpack()
        call(bus, "/Scripting/Script%d" % ident, "org.kde.kwin.Script", "run", None, None)
    except GLib.Error as error:
        print("kwin_script.py: %s" % error.message, file=sys.stderr)
        return 1
    return 0


sys.exit(main())
