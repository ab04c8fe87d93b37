#!/usr/bin/env bash
# Run by the build: no library calls into a folder it does not declare, not even one that a
# folder it declares links for its own use (the port side behind the platform), which its link
# probe would still resolve. For every library, the symbols it needs and does not define are
# held against the functions and data the libraries it does not declare define.
#   link_check.sh NM STAMP [--library NAME ARCHIVE --undeclared ARCHIVE...]...
set -euo pipefail
nm=$1 stamp=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The definitions of an archive that a call or a reference links to (functions, data):
# inline functions and templates, which every user may define, are not among them.
defined() {
    local list="$work/$(echo "$1" | tr / _).defined"
    [ -f "$list" ] || "$nm" --defined-only "$1" | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' |
        sort -u >"$list"
    echo "$list"
}

failed=0
check() { # NAME ARCHIVE UNDECLARED...
    local name=$1 archive=$2
    shift 2
    "$nm" --defined-only "$archive" | awk 'NF == 3 { print $3 }' | sort -u >"$work/own"
    "$nm" -u "$archive" | awk 'NF == 2 && $1 == "U" { print $2 }' | sort -u |
        comm -23 - "$work/own" >"$work/needed"
    local other
    for other in "$@"; do
        comm -12 "$work/needed" "$(defined "$other")" >"$work/reached"
        [ -s "$work/reached" ] || continue
        failed=1
        echo "link check: $name calls into $(basename "$other"), which it does not declare:" >&2
        c++filt <"$work/reached" | sed 's/^/    /' >&2
    done
}

while [ $# -gt 0 ]; do
    [ "$1" = --library ] || { echo "link_check.sh: expected --library, got $1" >&2; exit 2; }
    name=$2 archive=$3
    shift 3
    [ "${1:-}" = --undeclared ] && shift
    undeclared=()
    while [ $# -gt 0 ] && [ "$1" != --library ]; do
        undeclared+=("$1")
        shift
    done
    check "$name" "$archive" "${undeclared[@]}"
done
if [ $failed -ne 0 ]; then
    echo "link check: declare the folder in the caller's CMakeLists.txt, or leave the call out" >&2
    exit 1
fi
touch "$stamp"
