#!/usr/bin/env bash
# The one script: set-up, build, test, run.
#   ./do setup   install the Debian packages the build needs (only those missing)
#   ./do build   configure and build the sanitizer test build in build/
#   ./do test    setup, build, run every test through ctest
#   ./do demo    setup, build, run an end-to-end job on the emulated board
#   ./do gui     setup, build a release in build-release/, start the window
#   ./do fuzz [SECONDS]  setup (clang too), run the JEDEC and chip-file readers under
#                libFuzzer, 60 s
#   ./do package setup, a release build and its Debian packages build-package/morvenix-cli_*.deb
#                (the command line, no Qt) and build-package/morvenix_*.deb (the window)
#   ./do vmtest  the kernel path: the Debian kernel's parport drivers in QEMU drive the
#                emulated board, and the GPIO adapter drives the kernel's gpio-sim
#                (vm/vmtest.sh; records in build/vmtest/)
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# mame-tools brings jedutil, an independent JEDEC reader the tests check our files against;
# sigrok-cli and gtkwave (vcd2fst, fst2vcd) read our VCD files back the same way; jq and
# python3 read the chip log back.
# libsystemd-dev brings sd-bus, through which an operation asks RealtimeKit for real-time priority.
# libftdi1-dev and libgpiod-dev are the FTDI and GPIO adapters' libraries (pkg-config finds them).
# nettle-dev brings Nettle's SHA-256, which names the map in the chip log.
packages=(cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsystemd-dev
          qt6-base-dev qt6-qpa-plugins fonts-dejavu-core mame-tools sigrok-cli gtkwave dpkg-dev
          jq python3 libftdi1-dev libgpiod-dev nettle-dev)

# What ./do vmtest needs besides the build: QEMU, a static busybox and cpio for the initramfs;
# make, the kernel's compiler and xz to build gpio-sim against the kernel's headers.
vm_packages=(qemu-system-x86 busybox-static cpio make gcc-12 xz-utils binutils)

setup() {
    local missing=()
    for p in "${packages[@]}" "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "do: installing ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVENIX_SANITIZE=ON >/dev/null
    cmake --build build -j "$jobs"
}

# The command line's package alone in a root of its own: the package, and the files of the
# packages its Depends name and theirs (copied from this system, as they are installed here),
# nothing else; the program runs there, chrooted, with /proc and /dev of a mount namespace of
# its own. It needs root and unshare; without them it says so and leaves it out.
fresh_root_run() {
    local deb=$1 root=$2
    if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v chroot >/dev/null; then
        echo "do: not root (or no unshare, chroot): $deb is not run in a root of its own"
        return
    fi
    mkdir -p "$root"/usr/{bin,lib,lib64,sbin} "$root"/{proc,dev,tmp}
    local d
    for d in bin lib lib64 sbin; do ln -s "usr/$d" "$root/$d"; done
    local depends packages
    depends=$(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/,/ /g')
    # shellcheck disable=SC2086
    packages=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances $depends 2>/dev/null | grep -v '^[ <]' | sort -u)
    local package file dir
    for package in $packages; do
        dpkg -L "$package" 2>/dev/null | while read -r file; do
            if [ -L "$file" ] || [ -f "$file" ]; then
                dir=$(readlink -f "$(dirname "$file")")
                mkdir -p "$root$dir"
                cp -a "$file" "$root$dir/"
            fi
        done
    done
    dpkg-deb -x "$deb" "$root"
    unshare -m --propagation private sh -ec "
        mount -t proc proc '$root/proc'
        mount --bind /dev '$root/dev'
        chroot '$root' /usr/bin/morvenix-cli --version
        chroot '$root' /usr/bin/morvenix-cli list >/dev/null
        chroot '$root' /usr/bin/morvenix-cli --virtual GAL16V8 --type GAL16V8 --yes -q write - \
            <examples/gal16v8-pattern.jed" ||
        { echo "do: morvenix-cli does not run in a root of its own package and its dependencies"; exit 1; }
    echo "do: $deb runs alone in a root of its own with its dependencies ($(echo $packages | wc -w) packages)"
}

# A release build for /usr with Debian's hardening flags, packed by CPack into two packages
# (dependencies from dpkg-shlibdeps): morvenix-cli, the command line without Qt, and, when Qt
# is there, morvenix, the window, which depends on it. Each package's file list is checked
# against the installed layout; the command line's package is unpacked alone into a fresh
# root and run from there, and must need no Qt; lintian reports no error or warning.
package() {
    umask 022
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    local out=build-package
    rm -f "$out"/morvenix_*.deb "$out"/morvenix-cli_*.deb
    cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVENIX_TESTS=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
    cmake --build "$out" -j "$jobs"
    (cd "$out" && cpack -G DEB >/dev/null)
    local cli gui="" debs
    cli=$(ls "$out"/morvenix-cli_*.deb)
    ls "$out"/morvenix_*.deb >/dev/null 2>&1 && gui=$(ls "$out"/morvenix_*.deb)
    debs=("$cli")
    [ -z "$gui" ] || debs+=("$gui")
    local deb part listed missing=0
    for deb in "${debs[@]}"; do
        part=cli
        [ "$deb" = "$cli" ] || part=gui
        listed=$(dpkg-deb -c "$deb" | awk '{print $6}')
        while read -r file; do
            grep -qx "./usr/$file" <<<"$listed" || { echo "do: $deb lacks /usr/$file"; missing=1; }
        done < <(tests/install_check.sh part $part)
    done
    [ $missing -eq 0 ] || exit 1
    local version
    version=$(dpkg-deb -f "$cli" Version)
    # The command line alone, as on a headless board computer: nothing of Qt in its
    # dependencies or its libraries, and it runs from a root that holds nothing else of ours.
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    dpkg-deb -x "$cli" "$unpacked/cli"
    if dpkg-deb -f "$cli" Depends | grep -qi qt; then
        echo "do: $cli depends on Qt: $(dpkg-deb -f "$cli" Depends)"
        exit 1
    fi
    if ldd "$unpacked/cli/usr/bin/morvenix-cli" | grep -qi libqt; then
        echo "do: morvenix-cli links Qt"
        exit 1
    fi
    tests/install_check.sh tree "$unpacked/cli/usr" "$version"
    "$unpacked/cli/usr/bin/morvenix-cli" list >/dev/null
    "$unpacked/cli/usr/bin/morvenix-cli" --virtual GAL16V8 --type GAL16V8 blank-check
    fresh_root_run "$cli" "$unpacked/root"
    if [ -n "$gui" ]; then
        dpkg-deb -x "$cli" "$unpacked/all"
        dpkg-deb -x "$gui" "$unpacked/all"
        tests/install_check.sh tree "$unpacked/all/usr" "$version" --gui
    fi
    # The dependencies resolve against this system's package lists (a simulation: nothing
    # is installed); the window's package brings the command line's with it.
    if command -v apt-get >/dev/null; then
        local installs=("./$cli")
        [ -z "$gui" ] || installs+=("./$gui")
        apt-get -s -qq install "${installs[@]}" >/dev/null ||
            { echo "do: apt cannot install ${installs[*]}"; exit 1; }
    fi
    lintian --fail-on error,warning "${debs[@]}"
    for deb in "${debs[@]}"; do
        echo "do: $deb"
        dpkg-deb -f "$deb" Package Version Architecture Depends Recommends
    done
}

case "${1:-}" in
setup) setup ;;
build) setup; build ;;
test)
    setup
    build
    cd build
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600
    ;;
demo)
    setup
    build
    exec "$top/examples/demo.sh" "$top/build"
    ;;
fuzz)
    # A clang build of its own; the corpus starts from our own JEDEC fixtures and, when they
    # are beside the clone, the other projects' real-world files (MORVENIX_SHARED_FIXTURES
    # names another folder of them); what the fuzzer adds stays in build-fuzz/corpus, never in
    # the repository.
    seconds=${2:-60}
    setup clang
    # libFuzzer and clang's sanitizers are in the run-time package of clang's own version,
    # which clang only recommends.
    setup "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
    CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVENIX_FUZZ=ON \
        -DMORVENIX_SANITIZE=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -Wno-varargs" >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzz_parsers
    mkdir -p build-fuzz/corpus
    cp -n tests/fixtures/jedec/own/*.jed build-fuzz/corpus/
    real=${MORVENIX_SHARED_FIXTURES:-$top/../shared/fixtures}/jedec/real
    if [ -d "$real" ]; then
        cp -n "$real"/*.jed build-fuzz/corpus/
    else
        echo "do: no real-world JEDEC files in $real; the corpus starts from our own"
    fi
    exec build-fuzz/tests/fuzz_parsers -max_total_time="$seconds" -max_len=20000 \
        -dict=tests/fuzz/parsers.dict build-fuzz/corpus
    ;;
gui)
    # What a user runs: an optimised build without the sanitizers, apart from the test build.
    setup
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVENIX_TESTS=OFF >/dev/null
    cmake --build build-release -j "$jobs" --target morvenix
    shift
    if ls /dev/parport* >/dev/null 2>&1 || [ $# -gt 0 ]; then
        exec "$top/build-release/app/morvenix" "$@"
    fi
    echo "do: no parallel port on this machine; starting with the emulated board (GAL16V8)"
    exec "$top/build-release/app/morvenix" --virtual GAL16V8 --chip "$top/build-release/demo-chip.txt"
    ;;
package)
    setup lintian
    package
    ;;
vmtest)
    setup "${vm_packages[@]}"
    JOBS=$jobs exec "$top/vm/vmtest.sh"
    ;;
*)
    sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
