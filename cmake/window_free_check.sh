#!/usr/bin/env bash
# Run by the build after morvenix-cli links: the program holds none of the dialog engine. The
# engine is the platform archive's engine_*.o members and every member that calls into them
# (the file dialogs, message boxes, cursors, the desktop's opener ...); a function or datum
# of one of them in the program means something below the terminal still makes a window call.
#   window_free_check.sh NM PROGRAM PLATFORM_ARCHIVE STAMP
set -euo pipefail
nm=$1 program=$2 archive=$3 stamp=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per symbol of a member: MEMBER TYPE NAME.
"$nm" -A "$archive" | awk 'NF == 3 { split($1, p, ":"); print p[2], $2, $3 }' >"$work/symbols"
strong='$2 ~ /^[TDBR]$/'
awk '$1 ~ /^engine_/ && '"$strong"' { print $3 }' "$work/symbols" | sort -u >"$work/core"
# The members that call into the engine's own files belong to it.
awk '$2 == "U" { print $3, $1 }' "$work/symbols" | sort -k1,1 | join - "$work/core" |
    awk '{ print $2 }' | sort -u >"$work/callers"
awk '$1 ~ /^engine_/ { print $1 }' "$work/symbols" | sort -u >>"$work/callers"
awk 'NR == FNR { engine[$1] = 1; next } ($1 in engine) && '"$strong"' { print $3, $1 }' \
    "$work/callers" "$work/symbols" | sort -u >"$work/engine"

"$nm" --defined-only "$program" | awk 'NF == 3 && $2 ~ /^[TDBRtdbr]$/ { print $3 }' | sort -u \
    >"$work/program"
awk '{ print $1 }' "$work/engine" | sort -u | comm -12 - "$work/program" >"$work/reached"
if [ -s "$work/reached" ]; then
    echo "window check: $(basename "$program") links the dialog engine:" >&2
    join "$work/reached" <(sort -k1,1 "$work/engine") | awk '{ print $2 }' | sort | uniq -c |
        sed 's/^/    /' >&2
    c++filt <"$work/reached" | sed -n 1,20p | sed 's/^/    /' >&2
    echo "window check: what calls it belongs in ui/, or behind a hook the window installs" >&2
    exit 1
fi
touch "$stamp"
