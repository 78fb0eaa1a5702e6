#!/usr/bin/env bash
# The directories make install makes under PREFIX, so that make uninstall takes away those
# and no others: PREFIX itself only when the install made it, and none that holds anything.
#   install_directories.sh note RECORD STAGE DESTDIR PREFIX
#     before the install: of the directories the install staged in STAGE, those missing
#     under DESTDIR are added to RECORD
#   install_directories.sh remove RECORD DESTDIR PREFIX
#     after the files are gone: RECORD's directories under DESTDIR and PREFIX are removed
#     where empty, the deepest first, and forgotten once gone
set -euo pipefail
export LC_ALL=C

# PREFIX with no slash at its end; "/" is the empty string, under which every path lies.
trimmed() { local path=$1; while [ "${path%/}" != "$path" ]; do path=${path%/}; done; printf '%s' "$path"; }

# The lines of standard input that are top or lie under it.
under() {
    local top=$1 line
    while IFS= read -r line; do
        if [ "$line" = "$top" ] || [ "${line#"$top"/}" != "$line" ]; then printf '%s\n' "$line"; fi
    done
}

case $1 in
note)
    record=$2 stage=$3 top=$(trimmed "$4$(trimmed "$5")")
    (cd "$stage" && find . -type d) | sed 's|^\.||' | while IFS= read -r dir; do
        [ -n "$dir" ] && printf '%s\n' "$4$dir"
    done | under "$top" | while IFS= read -r dir; do
        [ -e "$dir" ] || [ -L "$dir" ] || printf '%s\n' "$dir"
    done >>"$record"
    ;;
remove)
    record=$2 top=$(trimmed "$3$(trimmed "$4")")
    [ -f "$record" ] || exit 0
    # Children sort after their parents, so the reverse order empties them first.
    sort -r -u "$record" | under "$top" | while IFS= read -r dir; do
        if [ -d "$dir" ] && [ ! -L "$dir" ]; then rmdir --ignore-fail-on-non-empty -- "$dir"; fi
    done
    kept=$(mktemp)
    sort -u "$record" | while IFS= read -r dir; do
        [ ! -d "$dir" ] || printf '%s\n' "$dir"
    done >"$kept"
    if [ -s "$kept" ]; then cat "$kept" >"$record"; else rm -f "$record"; fi
    rm -f "$kept"
    ;;
*)
    echo "usage: $0 note RECORD STAGE DESTDIR PREFIX | remove RECORD DESTDIR PREFIX" >&2
    exit 2
    ;;
esac
