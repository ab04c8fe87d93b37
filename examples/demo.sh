#!/usr/bin/env bash
# An end-to-end job on the emulated board, as a person would run it from a terminal: write a
# JEDEC file (a decoder of our own among the test fixtures) into a GAL22V10, verify it, read the chip back into a file, and show
# that the map read back is the one written. Every command is printed before it runs, with
# paths relative to the repository, so it can be repeated by hand from there; the chip lives
# in a chip file in the build directory between the runs.
#   examples/demo.sh [BUILD_DIR]     (./do demo runs it on build/)
set -euo pipefail
exec 2>&1  # messages (standard error) and results (standard output) in the order they come

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=$(realpath --relative-to=. "${1:-build}")
cli="$build/app/morvenix-cli"
[ -x "$cli" ] || { echo "demo: $cli is not built"; exit 1; }

type=GAL22V10
jed=tests/fixtures/jedec/own/gal22v10-decoder-vectors-crlf.jed

work="$build/demo"
mkdir -p "$work"
chip="$work/chip-$type.txt"
readback="$work/readback.jed"
rm -f "$chip" "$readback"

step() { printf '\n== %s\n' "$1"; }
run() {
    printf '$'
    printf ' %q' "$@"
    printf '\n'
    "$@"
}
board=(--virtual "$type" --chip "$chip" --type "$type")

step "A new blank $type in the socket of the emulated board (created in $chip): its signature"
run "$cli" "${board[@]}" read-pes

step "Load JEDEC, Write GAL, then Verify GAL; --yes answers the programming-parameter dialog"
run "$cli" "${board[@]}" --yes write "$jed"

step "Verify GAL against the same file, in a new run: the chip file kept the chip"
run "$cli" "${board[@]}" verify "$jed"

step "Read GAL, then Save JEDEC"
run "$cli" "${board[@]}" read "$readback"

step "The map read back verifies against the chip, and so equals the map written"
run "$cli" "${board[@]}" verify "$readback"
fuse_checksum() { tr -d '\r' <"$1" | grep -io '^\*\{0,1\}C[0-9a-f]\{4\}' | sed 's/^\*\{0,1\}[Cc]//' | tr a-f A-F; }
written=$(fuse_checksum "$jed")
readc=$(fuse_checksum "$readback")
echo "fuse checksum of the file written: $written, of the file read back: $readc"
if [ "$written" != "$readc" ]; then
    echo "demo: the map read back differs from the one written"
    exit 1
fi

step "Erase GAL: now the file no longer verifies (exit status 1)"
run "$cli" "${board[@]}" --yes erase
if run "$cli" "${board[@]}" verify "$jed"; then
    echo "demo: an erased chip verified"
    exit 1
fi

printf '\nDone: the map read back equals the one written. Files: %s\n' "$work"
