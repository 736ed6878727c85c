#!/usr/bin/env bash
# Reads the link lines back from CMake (a fresh configure of the source tree
# with --graphviz) and fails when they break the layering:
# - the display-free libraries reach no Qt Gui, Widgets or D-Bus and no
#   window library;
# - the subsystems' window libraries reach the shell only through
#   tv_app_shell, never the application object's library tv_app_ui;
# - the application object's library reaches no subsystem's windows (it
#   opens them through the factories they register);
# - the engine library tv_proofing does not reach the shell's core;
# - a room's libraries link libraries of their own room and of lower rooms
#   only (tests/rooms.txt), and the link lines go round in no circle: the
#   program's root, tv_windows and the executable in program/, links every
#   subsystem's windows, and nothing below it reaches them through it.
set -euo pipefail
src="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$src" -B "$work" -DBUILD_TESTING=OFF --graphviz="$work/deps.dot" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log"; exit 1; }

# "from to" pairs, one a line, from the edges' comments.
sed -n 's|.*// \(.*\) -> \(.*\)$|\1 \2|p' "$work/deps.dot" | sort -u >"$work/edges"
declare -A next
while read -r from to; do next[$from]+=" $to"; done <"$work/edges"

# Everything a target reaches through its link lines.
reach() {
  local -A seen=()
  local stack=("$1") t n
  while [ ${#stack[@]} -gt 0 ]; do
    t=${stack[-1]}; unset 'stack[-1]'
    for n in ${next[$t]:-}; do
      [ -n "${seen[$n]:-}" ] && continue
      seen[$n]=1; stack+=("$n")
    done
  done
  printf '%s\n' "${!seen[@]}"
}

fail=0
violation() { echo "$1"; fail=1; }

core=(tv_platform tv_encoding tv_dictionary tv_proofing tv_pass tv_app_core)
for t in tv_workspace tv_preferences tv_trial; do
  grep -q "^$t " "$work/edges" && core+=("$t")
done
windows=(tv_dictionary_ui tv_pass_ui tv_workspace_ui tv_preferences_ui tv_trial_ui)

for t in "${core[@]}"; do
  grep -q "^$t " "$work/edges" || violation "no library $t"
  for r in $(reach "$t"); do
    case "$r" in
      Qt6::Gui|Qt6::Widgets|Qt6::DBus|*_ui|tv_app_shell|tv_windows) violation "$t (display-free) reaches $r" ;;
    esac
  done
done
for t in "${windows[@]}"; do
  grep -q "^$t " "$work/edges" || violation "no library $t"
  r=$(reach "$t")
  grep -qx tv_app_shell <<<"$r" || violation "$t does not reach the shell's interface"
  grep -qx tv_app_ui <<<"$r" && violation "$t reaches the application object (tv_app_ui)"
  for w in "${windows[@]}"; do
    [ "$w" != "$t" ] && grep -qx "$w" <<<"$r" && violation "$t reaches $w"
  done
done
for r in $(reach tv_app_ui); do
  for w in "${windows[@]}"; do
    [ "$r" = "$w" ] && violation "tv_app_ui reaches $w"
  done
done
grep -qx tv_app_core <<<"$(reach tv_proofing)" && violation "tv_proofing reaches tv_app_core"

# The rooms, lowest first, and the room of each library: the folder whose
# CMake files declare it.
declare -A level room
n=0
while read -r line; do
  line=${line%%#*}
  [ -z "${line// /}" ] && continue
  for r in $line; do level[$r]=$n; done
  n=$((n + 1))
done <"$(dirname "$0")/rooms.txt"
for r in "${!level[@]}"; do
  [ -d "$src/$r" ] || continue
  for t in $(find "$src/$r" -name CMakeLists.txt -exec sed -nE 's/^ *add_(library|executable)\( *([A-Za-z0-9_]+).*/\2/p' {} +); do
    room[$t]=$r
  done
done
for t in tv_windows tesvora; do
  [ "${room[$t]:-}" = program ] || violation "$t is not declared in program/"
done
# Read from a string, not a pipe: grep -q ends at its first hit, and with
# pipefail the writer's broken pipe would count as a miss.
for w in "${windows[@]}"; do
  grep -qx "$w" <<<"$(reach tv_windows)" || violation "tv_windows does not reach $w"
done
grep -qx tv_windows <<<"$(reach tesvora)" || violation "tesvora does not reach tv_windows"
while read -r from to; do
  a=${room[$from]:-} b=${room[$to]:-}
  [ -z "$a" ] || [ -z "$b" ] || [ "$a" = "$b" ] && continue
  [ "${level[$b]}" -lt "${level[$a]}" ] || violation "$from ($a) links $to, of a room not below $a"
done <"$work/edges"
# The libraries' own link lines, in no circle.
while read -r from to; do
  [ -n "${room[$from]:-}" ] && [ -n "${room[$to]:-}" ] && echo "$from $to"
done <"$work/edges" >"$work/own"
if ! tsort "$work/own" >/dev/null 2>"$work/loop"; then
  awk '/input contains a loop/ { if (c) print "the link lines go round in a circle:" c; c = ""; next }
       { sub(/^tsort: */, ""); c = c " " $0 }
       END { if (c) print "the link lines go round in a circle:" c }' "$work/loop"
  fail=1
fi

# No window file includes the application object.
hits=$(grep -rln '#include *"app/ui/App.h"' "$src"/{dictionary,proofing,workspace,preferences,trial}/ui \
  "$src"/app/ui/{Shell,DocumentWindow,SharedDialogs,MenuItems,Pictures,AboutBox}.* 2>/dev/null || true)
[ -n "$hits" ] && violation "window files include app/ui/App.h: $hits"

[ $fail -eq 0 ] && echo "link lines ok"
exit $fail
