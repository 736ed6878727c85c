#!/bin/bash
# The real program's CPU time while the confirmation window waits for an
# answer: a copy of the program in a folder of its own, with one dictionary
# whose one rule asks, proofreads a small file (started over the session
# bus) and is left asking for 20 s. Prints the program's CPU time over them
# (all its threads) and the share of a core. Run headless, by hand:
#
#   QT_QPA_PLATFORM=offscreen dbus-run-session -- bench/question_cpu.sh build/bin/tesvora
set -eu
program=$(realpath "$1")
seconds=${2:-20}
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/app/Dictionary" "$work/config" "$work/text"
cp "$program" "$work/app/tesvora"
# One rule that asks before it replaces 本文 with 本文。
printf 'Tesvora Dictionary,100,100,573,502,UTF8\r本文\t本文。\t--*-**--\t\r' >"$work/app/Dictionary/question.dict"
printf '以下、本文\n' >"$work/text/question.txt"
XDG_CONFIG_HOME="$work/config" "$work/app/tesvora" >/dev/null 2>&1 &
pid=$!
call() {
  gdbus call --session --dest org.tesvora.Tesvora --object-path /org/tesvora/Tesvora \
    --method "org.tesvora.Tesvora.$1" "${@:2}" 2>&1
}
for _ in $(seq 100); do
  call HandleEvent Tv9x used question.dict '' >/dev/null && break
  sleep 0.1
done
call HandleEvent Tv9x prof question.dict "$work/text/question.txt" >/dev/null
sleep 2 # the pass reaches its question
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "while a question waits: %.2f s of CPU over %d s, %.2f%% of a core\n", t / hz, s, 100 * t / hz / s }'
[ -z "$(ls "$work/text" | grep -v "^question.txt$")" ] || echo "(no question: the pass wrote its output)"
