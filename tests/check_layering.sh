#!/usr/bin/env bash
# Reads the include lines and fails when they break the layering:
# - display-free code includes no header of Qt Gui, Qt Widgets and no
#   window-layer header of the program;
# - a room's code includes headers of its own room and of lower rooms only
#   (tests/rooms.txt), and the rooms' includes go round in no circle.
root="$1"
fail=0

hits=$(grep -rnE '#include *[<"](Qt(Gui|Widgets)/|Q(Widget|Application|MainWindow|Dialog|MessageBox|Clipboard|Gui[A-Za-z]*|Action|Menu)[>"]|[a-z]+/ui/)' \
  "$root"/*/core 2>/dev/null)
if [ -n "$hits" ]; then
  echo "display-free code includes window code:"
  echo "$hits"
  fail=1
fi

# Each room's level, from the list lowest first.
declare -A level
n=0
while read -r line; do
  line=${line%%#*}
  [ -z "${line// /}" ] && continue
  for room in $line; do level[$room]=$n; done
  n=$((n + 1))
done <"$(dirname "$0")/rooms.txt"

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for room in "${!level[@]}"; do
  [ -d "$root/$room" ] || continue
  while IFS=: read -r file target; do
    to=${target%%/*}
    [ -z "${level[$to]:-}" ] && continue
    [ "$to" = "$room" ] && continue
    echo "$room $to" >>"$edges"
    if [ "${level[$to]}" -ge "${level[$room]}" ]; then
      echo "${file#"$root"/} includes $target, of a room not below $room"
      fail=1
    fi
  done < <(grep -rHoE '^#include *"[a-z]+/[^"]+"' --include='*.h' --include='*.cpp' "$root/$room" |
    sed -E 's/:#include *"/:/; s/"$//')
done
# A circle would hold an arrow up or aside, told above; told here as one.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.loop"; then
  # tsort names each circle's rooms a line apiece after a heading line.
  awk '/input contains a loop/ { if (c) print "the includes of the rooms go round in a circle:" c; c = ""; next }
       { sub(/^tsort: */, ""); c = c " " $0 }
       END { if (c) print "the includes of the rooms go round in a circle:" c }' "$edges.loop"
  fail=1
fi
rm -f "$edges.loop"

[ $fail -eq 0 ] && echo "layering ok"
exit $fail
