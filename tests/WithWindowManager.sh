#!/bin/sh
# Runs a test program with a window manager on the display it was given (xvfb-run's): openbox with
# its packaged settings only (a configuration folder of its own, so a user's settings never change
# what the tests see). The tests wait for it to announce itself before they look.
cfg=$(mktemp -d "${TMPDIR:-/tmp}/vez-wm.XXXXXX") || exit 1
XDG_CONFIG_HOME=$cfg openbox --sm-disable --startup "touch $cfg/ready" >"$cfg/openbox.log" 2>&1 &
wm=$!
# a window shown while the manager is still starting may never be mapped: wait until it has started
# (its startup command ran), a minute at most on a loaded machine
i=0
while [ ! -e "$cfg/ready" ] && [ $i -lt 600 ] && kill -0 "$wm" 2>/dev/null; do
  sleep 0.1
  i=$((i + 1))
done
# (the harness's own test holds the manager back, as a loaded machine does, by its process id)
VEZ_WM_PID=$wm "$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
rm -rf "$cfg"
exit $rc
