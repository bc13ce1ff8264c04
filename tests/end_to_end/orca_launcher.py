#!/usr/bin/python3
"""Starts Debian's screen reader, Orca, for one test run: with a preferences folder of the run's
own, and a debug log written line by line, where Orca records every text it hands to speech
("SPEECH OUTPUT: ..."). Orca itself is unchanged; what this leaves out is what /usr/bin/orca
does around it that reaches beyond the run. That script renames its process "orca" and refuses
to start while another process of that name runs for the same user, and the test runs of a
machine, with every other Orca on it, run as one user: two runs side by side would stop each
other. Nothing here looks for another Orca, and nothing stops one.

usage: orca_launcher.py PREFERENCES_FOLDER DEBUG_LOG
"""

import sys


def main():
    if len(sys.argv) != 3:
        print("usage: orca_launcher.py PREFERENCES_FOLDER DEBUG_LOG", file=sys.stderr)
        return 2
    preferences, log = sys.argv[1:]

    # Imported here, as /usr/bin/orca does: Orca reads its settings as its modules load.
    from orca import debug

    # What Orca speaks is logged at the information level; the finer levels only slow it down.
    debug.debugLevel = debug.LEVEL_INFO
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(log, "w", buffering=1, encoding="utf-8")

    from orca import orca

    manager = orca.getSettingsManager()
    if not manager:
        print("Orca has no settings manager", file=sys.stderr)
        return 1
    manager.activate(preferences, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
