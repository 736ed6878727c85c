#!/usr/bin/env bash
# File names are the file system's bytes: a file or folder whose name is not
# UTF-8 (names from a Shift_JIS or EUC-JP system), named on the command line
# of the first start or of a second one, is proofread, its output saved
# beside it under its own bytes, and recorded in the recent documents as it
# is named.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_lib.sh"
program="$1"
work=$(mktemp -d "$2/program_names-XXXXXX")
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/app/Dictionary" "$work/config" "$work/in"
cp "$program" "$work/app/tesvora"
printf 'Tesvora Dictionary,10,10,400,300,UTF8\r出来る\tできる\t--------\t\r' > "$work/app/Dictionary/技術.dict"
sjis=$'\x8c\xb4\x8d\x65'   # 原稿 in Shift_JIS
euc=$'\xa5\xe1\xa5\xe2'    # メモ in EUC-JP
mkdir "$work/in/$euc"
for f in "$sjis.txt" "$euc.txt" "$euc/$sjis.txt"; do printf '明日は出来る。\n' > "$work/in/$f"; done
export XDG_CONFIG_HOME="$work/config"

# Waits for a file to hold the text.
becomes() { # path text
  for _ in $(seq 300); do
    [ "$(cat "$1" 2>/dev/null)" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# The first start, with a name relative to its folder.
(cd "$work/in" && exec "$work/app/tesvora" "$sjis.txt") &
pid=$!
becomes "$work/in/$sjis[fixed].txt" "明日はできる。"; check "first start's document proofread" 0 "$?"
for _ in $(seq 300); do running && break; sleep 0.1; done

# A second start hands a file and a folder over.
timeout 20 "$work/app/tesvora" "$work/in/$euc.txt"; check "second start with a file hands it over" 0 "$?"
becomes "$work/in/$euc[fixed].txt" "明日はできる。"; check "second start's file proofread" 0 "$?"
(cd "$work" && timeout 20 "$work/app/tesvora" "in/./$euc/"); check "second start with a folder hands it over" 0 "$?"
becomes "$work/in/$euc/$sjis[fixed].txt" "明日はできる。"; check "the folder's file proofread" 0 "$?"

# Each output saved whole under its own name, nothing else beside it.
check "outputs beside their inputs" "$(printf '%s\n' "$euc" "$euc.txt" "$euc[fixed].txt" "$sjis.txt" "$sjis[fixed].txt" | LC_ALL=C sort)" \
  "$(cd "$work/in" && ls -A | LC_ALL=C sort)"
check "the folder's output beside its input" "$(printf '%s\n' "$sjis.txt" "$sjis[fixed].txt" | LC_ALL=C sort)" \
  "$(cd "$work/in/$euc" && ls -A | LC_ALL=C sort)"

kill -TERM "$pid"
wait "$pid"; check "quits on SIGTERM" 0 "$?"
pid=
# The recent documents name each file by its bytes, the newest first.
recent() { tr '\r' '\n' < "$work/config/Tesvora Prefs" | sed -n "$1p" | cut -f2; }
check "newest recent document" "$work/in/$euc/$sjis.txt" "$(recent 13)"
check "second recent document" "$work/in/$euc.txt" "$(recent 14)"
check "third recent document" "$work/in/$sjis.txt" "$(recent 15)"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
