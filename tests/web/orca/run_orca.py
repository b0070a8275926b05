"""Orca, the screen reader, with the default settings of a new user (its
preferences in PREFS, which starts empty) and its debug log, whose SPEECH
OUTPUT lines are what it says, in LOG. Started from its module rather than
by its command, which would end every other Orca of this user.

usage: run_orca.py PREFS LOG
"""
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[2], "w", encoding="utf-8")

from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(sys.argv[1], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
