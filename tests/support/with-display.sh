#!/usr/bin/env bash
# Runs a command on a real X display of its own: Xvfb with the openbox window
# manager, a private session bus, Qt on xcb. For the tests of what only a real
# display shows (window-manager frames, native dialogs, focus, key events).
#
#   tests/support/with-display.sh COMMAND [ARGS...]
#
# The command sees DISPLAY, QT_QPA_PLATFORM=xcb and its own session bus; its
# exit status is the script's. Screenshots: `import -window root shot.png`.
set -u
wm=
# Xvfb picks a free display itself and names it: tests started side by side
# (ctest -j) never share one.
numfile=$(mktemp)
wmlog=$(mktemp)
trap 'kill "$wm" "$xvfb" 2>/dev/null; rm -f "$numfile" "$wmlog"; wait 2>/dev/null' EXIT
# A loaded machine (the whole suite side by side) can take many seconds to
# start either server.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 600); do
  [ -s "$numfile" ] && break
  sleep 0.1
done
if [ ! -s "$numfile" ]; then
  echo "with-display.sh: Xvfb did not start" >&2
  exit 1
fi
display=":$(head -n 1 "$numfile" | tr -d '[:space:]')"
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
start_wm() {
  openbox >"$wmlog" 2>&1 &
  wm=$!
}
# The window manager is up once it has named its check window on the root
# window; before that no frame, focus or placement would be its.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_wm
# A window manager that died while starting is started again.
for _ in $(seq 600); do
  wm_up && break
  kill -0 "$wm" 2>/dev/null || start_wm
  sleep 0.1
done
if ! wm_up; then
  echo "with-display.sh: the window manager did not start" >&2
  cat "$wmlog" >&2
  exit 1
fi
dbus-run-session -- "$@"
