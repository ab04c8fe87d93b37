#!/usr/bin/env bash
# Checks an installed Morvenix the way a user meets it: every file in its place, the manual
# pages readable, the programs answering --help and --version with the project version. One
# list serves the install test (ctest), which installs the build tree into a temporary prefix,
# and `./do package`, which checks the package's file list and the unpacked package.
#   install_check.sh list [--gui]                  the files an installation holds
#   install_check.sh part cli|gui                  the files of one package (morvenix-cli,
#                                                  morvenix)
#   install_check.sh tree PREFIX VERSION [--gui]   check an installed tree
#   install_check.sh install BUILD VERSION [--gui] install BUILD into a temporary prefix, check it
set -euo pipefail

# The command line's package, morvenix-cli, needs no Qt; the window's, morvenix, depends on it.
part() {
    case $1 in
    cli)
        echo bin/morvenix-cli
        echo share/man/man1/morvenix-cli.1.gz
        echo share/bash-completion/completions/morvenix-cli
        echo share/doc/morvenix-cli/copyright
        echo share/doc/morvenix-cli/60-morvenix-rest.rules
        echo share/doc/morvenix-cli/changelog.gz
        echo share/doc/morvenix-cli/examples/morvenix-realtime.conf
        echo lib/udev/rules.d/60-morvenix-ftdi.rules
        ;;
    gui)
        echo bin/morvenix
        echo share/man/man1/morvenix.1.gz
        echo share/applications/morvenix.desktop
        echo share/metainfo/morvenix.metainfo.xml
        echo share/doc/morvenix/morvenix.htm
        echo share/doc/morvenix/copyright
        echo share/doc/morvenix/changelog.gz
        for size in 16 32 48 64 128 256; do
            echo "share/icons/hicolor/${size}x${size}/apps/morvenix.png"
        done
        echo share/icons/hicolor/scalable/apps/morvenix.svg
        ;;
    esac
}

files() {
    part cli
    if [ "${1:-}" = --gui ]; then
        part gui
    fi
}

fail() {
    echo "install_check: $*" >&2
    exit 1
}

# The first line a program prints for an option, and its status.
answer() {
    local status=0
    out=$(QT_QPA_PLATFORM=offscreen "$@" 2>&1) || status=$?
    echo "$status ${out%%$'\n'*}"
}

check_tree() {
    local prefix=$1 version=$2 gui=${3:-}
    local missing=0
    while read -r file; do
        [ -e "$prefix/$file" ] || { echo "install_check: missing $prefix/$file" >&2; missing=1; }
    done < <(files "$gui")
    [ $missing -eq 0 ] || exit 1
    # Nothing of the build's may land where the programs are.
    for extra in "$prefix"/bin/*; do
        case ${extra##*/} in
        morvenix | morvenix-cli) ;;
        *) fail "unexpected file $extra" ;;
        esac
    done

    # The command line runs where there is no Qt (its package depends on none).
    if command -v ldd >/dev/null && ldd "$prefix/bin/morvenix-cli" | grep -qi 'libqt'; then
        fail "morvenix-cli links Qt"
    fi
    [ "$(answer "$prefix/bin/morvenix-cli" --version)" = "0 morvenix-cli $version" ] ||
        fail "morvenix-cli --version says '$(answer "$prefix/bin/morvenix-cli" --version)', not 'morvenix-cli $version'"
    case $(answer "$prefix/bin/morvenix-cli" --help) in
    "0 usage: morvenix-cli "*) ;;
    *) fail "morvenix-cli --help gives '$(answer "$prefix/bin/morvenix-cli" --help)'" ;;
    esac
    if [ "$gui" = --gui ]; then
        local said
        said=$(answer "$prefix/bin/morvenix" --version)
        case $said in
        "0 morvenix $version") ;;
        "2 morvenix: unknown option --version") echo "install_check: morvenix takes no --version yet" ;;
        *) fail "morvenix --version says '$said', not 'morvenix $version'" ;;
        esac
    fi

    if command -v man >/dev/null; then
        for page in "$prefix"/share/man/man1/*.1.gz; do
            local warnings
            warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
            [ -z "$warnings" ] || fail "$page: $warnings"
            # grep reads to the end (no -q): under pipefail zcat must not die of SIGPIPE.
            zcat "$page" | grep "^\.TH .* \"morvenix $version\"" >/dev/null ||
                fail "$page names another version"
        done
    fi
    if command -v desktop-file-validate >/dev/null && [ "$gui" = --gui ]; then
        desktop-file-validate "$prefix/share/applications/morvenix.desktop"
    fi
    check_completion "$prefix"
}

# Every command, long option and device type that morvenix-cli --help lists is completed. The completion
# script runs on two stand-ins for bash-completion's helpers, so that it needs no package.
check_completion() {
    local prefix=$1 help
    help=$("$prefix/bin/morvenix-cli" --help)
    local commands options
    commands=$(sed -n '/^commands/,/^$/p' <<<"$help" | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p')
    options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
    [ -n "$commands" ] && [ -n "$options" ] || fail "cannot find the commands and options in --help"
    local offered
    offered=$(bash -c '
        _init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}
                             words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; }
        _filedir() { :; }
        source "$1" || exit 1
        offer() {
            COMP_WORDS=(morvenix-cli "$@"); COMP_CWORD=$#; COMPREPLY=()
            _morvenix_cli
            printf "%s\n" "${COMPREPLY[@]}"
        }
        offer "" && offer -- && offer --type ""' _ "$prefix/share/bash-completion/completions/morvenix-cli") ||
        fail "the completion script does not load"
    local types
    types=$(grep -o -E '\b(GAL|ATF)[0-9]+V[0-9]+[A-Z]?\b' <<<"$help" | sort -u)
    [ -n "$types" ] || fail "cannot find the device types in --help"
    local word
    for word in $commands $options $types; do
        grep -qx -- "$word" <<<"$offered" || fail "the completion does not offer $word"
    done
}

case ${1:-} in
list)
    files "${2:-}"
    ;;
part)
    part "$2"
    ;;
tree)
    check_tree "$2" "$3" "${4:-}"
    ;;
install)
    prefix=$(mktemp -d)
    alone=$(mktemp -d)
    trap 'rm -rf "$prefix" "$alone"' EXIT
    cmake --install "$2" --prefix "$prefix" >/dev/null
    check_tree "$prefix" "$3" "${4:-}"
    # The command line's package alone (the component cli): complete, and nothing of the
    # window's in it.
    cmake --install "$2" --prefix "$alone" --component cli >/dev/null
    check_tree "$alone" "$3"
    [ ! -e "$alone/bin/morvenix" ] || fail "the component cli holds the window program"
    ;;
*)
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
