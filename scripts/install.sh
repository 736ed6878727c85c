#!/usr/bin/env bash
# Installs the program for the user into a folder of its own, where its
# "Dictionary" and "Script" folders live beside it, out of any build folder,
# and registers it with the desktop; or removes it again, keeping those
# folders.
#
#   scripts/install.sh BUILD/bin/tesvora   install (or update) and register
#   scripts/install.sh remove              remove the program and its registration
#
# Everything goes under $XDG_DATA_HOME (~/.local/share) and $XDG_CONFIG_HOME
# (~/.config); nothing needs root:
#   tesvora/tesvora                      the program, with Dictionary/ and Script/ beside it
#   applications/tesvora.desktop         "Open with" for files and folders
#   mime/packages/tesvora.xml            the workspace type, *.work
#   ~/.local/bin/tesvora                 a link to the program, when nothing else has that name
# The program becomes the default of the workspace type only: never of text,
# HTML or folders, and the dictionary type is not declared.
set -euo pipefail

data="${XDG_DATA_HOME:-$HOME/.local/share}"
dest="$data/tesvora"
apps="$data/applications"
mime="$data/mime"
entry="$apps/tesvora.desktop"
package="$mime/packages/tesvora.xml"
launcher="$HOME/.local/bin/tesvora"
workspace=application/x-tesvora-workspace
# The types a user may open with the program but that another program should
# open on a double-click.
others=(text/plain text/html inode/directory)

refresh() {
  [ ! -d "$apps" ] || update-desktop-database -q "$apps"
  [ ! -d "$mime/packages" ] || update-mime-database "$mime"
}

# Takes the program out of mimeapps.list's defaults (ours is the workspace's).
forget_default() {
  local list="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"
  [ -f "$list" ] || return 0
  local kept
  kept=$(grep -v -x -E "$workspace=tesvora\.desktop;?" "$list" || true)
  printf '%s\n' "$kept" >"$list.tvnew" && mv "$list.tvnew" "$list"
}

if [ "${1:-}" = remove ]; then
  rm -f "$entry" "$package" "$dest/tesvora"
  if [ -L "$launcher" ] && [ "$(readlink "$launcher")" = "$dest/tesvora" ]; then rm -f "$launcher"; fi
  forget_default
  refresh
  # Dictionary/ and Script/ stay, and so does the folder that holds them.
  exit 0
fi

program="${1:?usage: $0 BUILD/bin/tesvora | remove}"
built="$(cd "$(dirname "$program")" && pwd)"

# The program: a new copy renamed over the old, so a running copy keeps its own.
mkdir -p "$dest"
cp "$program" "$dest/.tesvora.new"
chmod 755 "$dest/.tesvora.new"
mv -f "$dest/.tesvora.new" "$dest/tesvora"

# The dictionaries and scripts that a program started in the build folder
# made there, copied once; a file already here is never written over.
if [ ! -e "$dest/.imported" ]; then
  for folder in Dictionary Script; do
    [ -d "$built/$folder" ] || continue
    mkdir -p "$dest/$folder"
    cp -R -n --preserve=all "$built/$folder/." "$dest/$folder/"
  done
  : >"$dest/.imported"
fi

if { [ ! -e "$launcher" ] && [ ! -L "$launcher" ]; } || [ "$(readlink "$launcher")" = "$dest/tesvora" ]; then
  mkdir -p "$(dirname "$launcher")"
  ln -sfn "$dest/tesvora" "$launcher"
fi

# The workspace type in the user's shared MIME database.
mkdir -p "$mime/packages"
cat >"$package" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-tesvora-workspace">
    <comment>Tesvora ワークスペース</comment>
    <glob pattern="*.work"/>
    <magic priority="50">
      <match type="string" offset="0" value="Tesvora Workspace,"/>
    </magic>
  </mime-type>
</mime-info>
EOF

# Which program opens each of the other types without this one, as the
# desktop's library resolves it (the user's choices first, then the entries
# that list the type or one it belongs to, the user's before the system's):
# listing a type the user never chose a program for would make this program
# its default. So a type is listed only where another program opens it, and
# that program is written down as its default; one the user made this program
# the default of stays so.
default_of() {
  LC_ALL=C gio mime "$1" 2>/dev/null | sed -n 's/^Default application for .*: //p'
}
chosen_default() {
  local list="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"
  [ -f "$list" ] || return 0
  awk -v key="$1=" '/^\[/ { defaults = ($0 == "[Default Applications]") }
    defaults && index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$list"
}
rm -f "$entry"
refresh
listed=()
pinned=()
for type in "${others[@]}"; do
  if [[ "$(chosen_default "$type")" == tesvora.desktop* ]]; then
    listed+=("$type")
    continue
  fi
  current=$(default_of "$type")
  if [ -n "$current" ]; then
    listed+=("$type")
    pinned+=("$type" "$current")
  fi
done

# Exec's path, quoted as desktop entries quote arguments where it needs it.
quoted="$dest/tesvora"
if [[ "$quoted" =~ [^A-Za-z0-9/._+-] ]]; then
  quoted=\"$(printf '%s' "$quoted" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')\"
fi
mkdir -p "$apps"
{
  printf '[Desktop Entry]\n'
  printf 'Type=Application\n'
  printf 'Name=Tesvora\n'
  printf 'Comment=日本語のテキストを規則で校正\n'
  printf 'Exec=%s %%F\n' "$quoted"
  printf 'Terminal=false\n'
  printf 'MimeType=%s;' "$workspace"
  for type in "${listed[@]}"; do printf '%s;' "$type"; done
  printf '\n'
  printf 'Categories=Office;\n'
} >"$entry.tvnew"
mv -f "$entry.tvnew" "$entry"
refresh

gio mime "$workspace" tesvora.desktop >/dev/null
for ((i = 0; i < ${#pinned[@]}; i += 2)); do
  gio mime "${pinned[$i]}" "${pinned[$((i + 1))]}" >/dev/null
done
