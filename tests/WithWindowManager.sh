#!/bin/sh
# Runs a test program with a window manager on the display it was given (xvfb-run's): openbox with
# its packaged settings only (a configuration folder of its own, so a user's settings never change
# what the tests see). The tests wait for it to announce itself before they look.
cfg=$(mktemp -d "${TMPDIR:-/tmp}/vez-wm.XXXXXX") || exit 1
XDG_CONFIG_HOME=$cfg openbox --sm-disable >"$cfg/openbox.log" 2>&1 &
wm=$!
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
rm -rf "$cfg"
exit $rc
