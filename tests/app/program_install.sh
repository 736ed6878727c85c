#!/usr/bin/env bash
# Installs the program into a scratch home as the README's run command does:
# the program in a folder of its own with the dictionaries of an earlier
# build folder, a desktop entry, the workspace type and its default; then
# starts the installed copy, and removes it again. Nothing outside the scratch
# folder is touched.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_lib.sh"
program="$1"
install="$(dirname "${BASH_SOURCE[0]}")/../../scripts/install.sh"
work=$(mktemp -d "$2/program_install-XXXXXX")
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CURRENT_DESKTOP XDG_MENU_PREFIX DESKTOP_SESSION KDE_FULL_SESSION \
  GNOME_DESKTOP_SESSION_ID
# The system's side: no defaults of its own, one text editor that opens text
# and HTML, and nothing that opens folders.
export XDG_CONFIG_DIRS="$work/etc"
export XDG_DATA_DIRS="$work/system"
mkdir -p "$HOME" "$work/etc" "$work/system/applications"
printf '[Desktop Entry]\nType=Application\nName=Editor\nExec=true %%F\nMimeType=text/plain;text/html;\n' \
  >"$work/system/applications/editor.desktop"
update-desktop-database -q "$work/system/applications"

# A build folder that a program started there filled, and an installed folder
# that already holds a dictionary of the same name.
build="$work/build/bin"
mkdir -p "$build/Dictionary" "$build/Script"
cp "$program" "$build/tesvora"
printf 'Tesvora Dictionary,1,1,1,1,UTF8\r出来る\tできる\t--------\t\r' >"$build/Dictionary/技術.dict"
printf 'built\r' >"$build/Dictionary/一般.dict"
printf '#!/bin/sh\nprintf "%%s" "$1"\n' >"$build/Script/echo.sh"
chmod 755 "$build/Script/echo.sh"
dest="$HOME/.local/share/tesvora"
mkdir -p "$dest/Dictionary"
printf 'mine\r' >"$dest/Dictionary/一般.dict"

"$install" "$build/tesvora"
check "install succeeds" "0" "$?"
check "program installed" "yes" "$(cmp -s "$program" "$dest/tesvora" && [ -x "$dest/tesvora" ] && echo yes)"
check "dictionary copied" "$(cat "$build/Dictionary/技術.dict")" "$(cat "$dest/Dictionary/技術.dict" 2>&1)"
check "existing dictionary kept" "mine"$'\r' "$(cat "$dest/Dictionary/一般.dict")"
check "script copied, still runnable" "yes" "$([ -x "$dest/Script/echo.sh" ] && echo yes)"
check "launcher on PATH" "$dest/tesvora" "$(readlink "$HOME/.local/bin/tesvora")"

entry="$HOME/.local/share/applications/tesvora.desktop"
check "desktop entry valid" "" "$(desktop-file-validate "$entry" 2>&1)"
check "desktop entry starts the installed program" "Exec=$dest/tesvora %F" "$(grep '^Exec=' "$entry")"
check "open with: text, HTML, the workspace" \
  "MimeType=application/x-tesvora-workspace;text/plain;text/html;" "$(grep '^MimeType=' "$entry")"
# The defaults as xdg-utils and as GIO (the file managers' library) read them.
gio_default() { LC_ALL=C gio mime "$1" 2>/dev/null | sed -n 's/^Default application for .*: //p'; }
for query in "xdg-mime query default" gio_default; do
  check "workspace default ($query)" "tesvora.desktop" "$($query application/x-tesvora-workspace)"
  check "text default untouched ($query)" "editor.desktop" "$($query text/plain)"
  check "HTML default untouched ($query)" "editor.desktop" "$($query text/html)"
  check "no folder default ($query)" "" "$($query inode/directory)"
done
check "offered for text" "yes" "$(LC_ALL=C gio mime text/plain | grep -q '^	tesvora.desktop$' && echo yes)"
check "no dictionary type" "" "$(grep -rl 'dict' "$HOME/.local/share/mime/packages")"
check "workspace type known by name" "application/x-tesvora-workspace" \
  "$(grep -F '*.work' "$HOME/.local/share/mime/globs2" | cut -d: -f2)"
check "workspace type's name" "yes" \
  "$(grep -q 'Tesvora ワークスペース' "$HOME/.local/share/mime/application/x-tesvora-workspace.xml" && echo yes)"

# A second install (the next run) copies nothing again: a dictionary the user
# removed stays removed, and the user's own stays as it is.
rm "$dest/Dictionary/技術.dict"
"$install" "$build/tesvora"
check "second install succeeds" "0" "$?"
check "removed dictionary not brought back" "no" "$([ -e "$dest/Dictionary/技術.dict" ] && echo yes || echo no)"
check "text default still untouched" "editor.desktop" "$(gio_default text/plain)"
check "one default line" "1" "$(grep -c '^application/x-tesvora-workspace=' "$HOME/.config/mimeapps.list")"
cp "$build/Dictionary/技術.dict" "$dest/Dictionary/"

# The installed copy keeps its folders beside itself, out of the build.
rm -rf "$build/Dictionary" "$build/Script"
mkdir -p "$work/in"
printf '明日は出来る。\n' >"$work/in/memo.txt"
"$HOME/.local/bin/tesvora" &
pid=$!
for _ in $(seq 300); do running && break; sleep 0.1; done
check "installed copy lists its dictionary" "(true,)" "$(call HandleEvent Tv9x used 技術.dict '')"
check "prof" "(true,)" "$(call HandleEvent Tv9x prof 技術.dict "$work/in/memo.txt")"
for _ in $(seq 300); do [ -f "$work/in/memo[fixed].txt" ] && break; sleep 0.1; done
check "proofread with the installed dictionary" "明日はできる。" "$(cat "$work/in/memo[fixed].txt" 2>&1)"
kill -TERM "$pid"
wait "$pid"
check "quits" "0" "$?"
pid=""
check "no folders made in the build" "" "$(ls "$build" | grep -v '^tesvora$')"

"$install" remove
check "remove succeeds" "0" "$?"
check "program removed" "no" "$([ -e "$dest/tesvora" ] && echo yes || echo no)"
check "launcher removed" "no" "$([ -e "$HOME/.local/bin/tesvora" ] || [ -L "$HOME/.local/bin/tesvora" ] && echo yes || echo no)"
check "desktop entry removed" "no" "$([ -e "$entry" ] && echo yes || echo no)"
check "workspace type removed" "" "$(grep -F '*.work' "$HOME/.local/share/mime/globs2" 2>/dev/null)"
check "workspace default removed" "" "$(xdg-mime query default application/x-tesvora-workspace)"
check "workspace default removed (GIO)" "" "$(gio_default application/x-tesvora-workspace)"
check "nothing of it in mimeapps.list" "" "$(grep tesvora "$HOME/.config/mimeapps.list")"
check "preferences in the scratch home" "yes" "$([ -f "$HOME/.config/Tesvora Prefs" ] && echo yes)"
check "dictionaries kept" "mine"$'\r' "$(cat "$dest/Dictionary/一般.dict")"
check "scripts kept" "yes" "$([ -x "$dest/Script/echo.sh" ] && echo yes)"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
