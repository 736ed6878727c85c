#!/bin/bash
# The real program's pass over 2,000 files of about 4 KB against one file of
# their text, timed from outside: from the "prof" event sent over the
# session bus to the rename of the last output, in fast and in default mode,
# five times each way in turn; prints the medians and their ratio. The
# inputs are the ones `pass_bench` writes (run it once first), the rules
# webdb.dict. Run headless, by hand:
#
#   QT_QPA_PLATFORM=offscreen dbus-run-session -- bench/two_thousand.sh build/bin/tesvora build/bench-pass-data
#
# TV_MODES=NormalProof (or FastProof) runs one mode only. The outputs of
# each pass are moved aside and removed only at the end: on ext4 without a
# journal, files made within a minute or so after thousands were removed
# take far longer to make, so that runs of this or of pass_bench close
# after each other time the file system's freed inodes as well.
set -eu
program=$(realpath "$1")
data=$(realpath "${2:-build/bench-pass-data}")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -f "$data/in/two/1999.txt" ] && [ -f "$data/in/joinedTwo/joined.txt" ] || {
  echo "needs the inputs of build/bench/pass_bench --quick --two-thousand-only in $data" >&2
  exit 1
}
work=$(mktemp -d "$data/outside-XXXXXX")
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/app/Dictionary" "$work/config" "$work/two" "$work/one"
cp "$program" "$work/app/tesvora"
cp "$here/data/webdb.dict" "$work/app/Dictionary/"
cp "$data"/in/two/*.txt "$work/two/"
cp "$data/in/joinedTwo/joined.txt" "$work/one/"
export XDG_CONFIG_HOME="$work/config"

for mode in ${TV_MODES:-FastProof NormalProof}; do
  # Outputs beside their inputs, no notice at the end.
  {
    printf '%s\r' 'TEXT,ttro' 'txt,text,html,htm' '[fixed]' ttxt sameplace '' none none none webdb.dict '' ''
    for _ in $(seq 10); do printf '\r'; done
    for _ in $(seq 4); do printf 'Osaka,12\r'; done
    printf '%s\rmanualWorkFrow\rnoLogging\r\r' "$mode"
  } >"$work/config/Tesvora Prefs"
  "$work/app/tesvora" >/dev/null 2>&1 &
  pid=$!
  python3 - "$work" "$mode" <<'EOF'
import ctypes, os, statistics, struct, subprocess, sys, time

work, mode = sys.argv[1], sys.argv[2]
libc = ctypes.CDLL("libc.so.6", use_errno=True)
IN_MOVED_TO = 0x80

def call(*args):
    return subprocess.run(["gdbus", "call", "--session", "--dest", "org.tesvora.Tesvora",
                           "--object-path", "/org/tesvora/Tesvora",
                           "--method", "org.tesvora.Tesvora." + args[0], *args[1:]],
                          capture_output=True, text=True).stdout

for _ in range(100):
    if call("HandleEvent", "Tv9x", "used", "webdb.dict", "").startswith("("):
        break
    time.sleep(0.1)

kept = 0

def aside(folder):
    # The last pass's outputs move out of the way, to be removed at the end:
    # removed now, they would have the file system look past thousands of
    # freshly freed inodes for each new output (ext4 without a journal keeps
    # them aside for a minute), and its inode allocation in the figures.
    global kept
    kept += 1
    away = os.path.join(work, "kept", "%s-%d" % (mode, kept))
    os.makedirs(away)
    for name in os.listdir(folder):
        if name.endswith("[fixed].txt"):
            os.rename(os.path.join(folder, name), os.path.join(away, name))

def timed(folder, outputs):
    aside(folder)
    os.sync()
    fd = libc.inotify_init1(os.O_CLOEXEC)
    libc.inotify_add_watch(fd, folder.encode(), IN_MOVED_TO)
    start = time.monotonic()
    call("HandleEvent", "Tv9x", "prof", "", folder)
    seen = 0
    while seen < outputs:
        buffer = os.read(fd, 65536)
        at = 0
        while at < len(buffer):
            _, _, _, length = struct.unpack_from("iIII", buffer, at)
            name = buffer[at + 16:at + 16 + length].rstrip(b"\0")
            seen += name.endswith(b"[fixed].txt")
            at += 16 + length
    os.close(fd)
    return time.monotonic() - start

def outputs(folder):
    return sum(name.endswith("[fixed].txt") for name in os.listdir(folder))

def counted(folder):
    # A first pass, until its outputs stop coming: in default mode a file
    # the rules leave alone has none.
    aside(folder)
    call("HandleEvent", "Tv9x", "prof", "", folder)
    last, still = -1, 0
    while still < 10:
        time.sleep(0.2)
        now = outputs(folder)
        still = still + 1 if now == last and now > 0 else 0
        last = now
    return last

twoFolder, oneFolder = os.path.join(work, "two"), os.path.join(work, "one")
twoOutputs, oneOutputs = counted(twoFolder), counted(oneFolder)
many, one = [], []
for _ in range(5):
    # Each pass ends with its folder's sync after the last rename: the next
    # one starts once that is surely over.
    many.append(timed(twoFolder, twoOutputs))
    time.sleep(1)
    one.append(timed(oneFolder, oneOutputs))
    time.sleep(1)
m, o = statistics.median(many), statistics.median(one)
print("%s: 2,000 files %.3f s (%d outputs), one file %.3f s, ratio %.2f" % (
    "fast mode" if mode == "FastProof" else "default mode", m, twoOutputs, o, m / o), flush=True)
EOF
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
done
