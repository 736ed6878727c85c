#!/usr/bin/env bash
# Documents and events that the real program accepted over the session bus
# are all proofread, however the pass is placed when they arrive: many
# documents at once, documents given twice, and "prof" events sent all along
# a pass over a large text, up to and past the save of its output. On a
# memory file system, where files are read and saved fastest, when there is
# one.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_lib.sh"
program="$1"
place="$(cd "$2" && pwd)"
[ -d /dev/shm ] && [ -w /dev/shm ] && place=/dev/shm
work=$(mktemp -d "$place/program_queue-XXXXXX")
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
call() {
  timeout 30 gdbus call --session --dest org.tesvora.Tesvora --object-path /org/tesvora/Tesvora \
    --method "org.tesvora.Tesvora.$1" "${@:2}" 2>&1
}
# Waits (up to two minutes) until `count` files match the pattern in a folder.
outputs() { find "$1" -maxdepth 1 -name "$2" -type f | wc -l; }
waitFor() { # folder pattern count
  for _ in $(seq 1200); do
    [ "$(outputs "$1" "$2")" -ge "$3" ] && return 0
    sleep 0.1
  done
  return 1
}

mkdir -p "$work/app/Dictionary" "$work/config"
cp "$program" "$work/app/tesvora"
printf 'Tesvora Dictionary,10,10,400,300,UTF8\rfoo\tfoo!\t--------\t\r' > "$work/app/Dictionary/辞書.dict"
# The defaults, without notices, so that no pass waits for a person.
{
  printf '%s\r' 'TEXT,ttro' 'txt' '[fixed]' ttxt sameplace '' both both none 辞書.dict '' ''
  printf '\r%.0s' $(seq 10)
  printf 'Osaka,12\r%.0s' 1 2 3 4
  printf 'NormalProof\rmanualWorkFrow\rnoLogging\r\r'
} > "$work/config/Tesvora Prefs"
export XDG_CONFIG_HOME="$work/config"
"$work/app/tesvora" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do running && break; sleep 0.1; done

# Makes count files "foo N" named PREFIX + N in a folder, and the list of
# their paths as the bus takes it, each path given `times` times.
documents() { # folder prefix count times
  mkdir -p "$1"
  local paths=() i
  for i in $(seq -w "$3"); do
    printf 'foo %s\n' "$i" > "$1/$2$i.txt"
    paths+=("'$1/$2$i.txt'")
  done
  local once
  once=$(IFS=,; echo "${paths[*]}")
  local all="$once"
  for _ in $(seq 2 "$4"); do all="$all,$once"; done
  echo "[$all]"
}

# Many documents in one call.
list=$(documents "$work/many" m 600 1)
check "600 documents handed over" "()" "$(call OpenDocuments "$list")"
waitFor "$work/many" '*\[fixed\].txt' 600
check "600 documents proofread" "600" "$(outputs "$work/many" '*\[fixed\].txt')"
check "each output as its input proofread once" "600" \
  "$(for i in $(seq -w 600); do [ "$(cat "$work/many/m$i[fixed].txt" 2>/dev/null)" = "foo! $i" ] && echo ok; done | wc -l)"

# Every document given twice: each is proofread, whichever pass takes it.
list=$(documents "$work/twice" t 200 2)
check "200 documents handed over twice" "()" "$(call OpenDocuments "$list")"
waitFor "$work/twice" '*\[fixed\].txt' 200
check "200 documents given twice proofread" "200" "$(outputs "$work/twice" '*\[fixed\].txt')"

# "prof" events all along a pass over a large text: while it reads, applies
# the rule, saves its output and ends, and after.
mkdir -p "$work/events"
yes 'foo bar baz qux quux corge grault garply waldo fred plugh xyzzy thud' | head -c 60000000 > "$work/events/big.txt"
check "prof for the large text" "(true,)" "$(call HandleEvent Tv9x prof '' "$work/events/big.txt")"
sent=0
answered=0
after=0
while [ "$after" -lt 20 ] && [ "$sent" -lt 3000 ]; do
  sent=$((sent + 1))
  printf 'foo %s\n' "$sent" > "$work/events/e$sent.txt"
  [ "$(call HandleEvent Tv9x prof '' "$work/events/e$sent.txt")" = "(true,)" ] && answered=$((answered + 1))
  [ -f "$work/events/big[fixed].txt" ] && after=$((after + 1))
done
echo "events sent: $sent"
check "every prof answered true" "$sent" "$answered"
waitFor "$work/events" 'e*\[fixed\].txt' "$sent"
check "every event's file proofread" "$sent" "$(outputs "$work/events" 'e*\[fixed\].txt')"
check "the large text proofread" "yes" "$(head -c 4 "$work/events/big[fixed].txt" | grep -q 'foo!' && echo yes)"

kill -TERM "$pid"
wait "$pid"
check "quits on SIGTERM" "0" "$?"
pid=
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
