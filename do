#!/usr/bin/env bash
# The one script: set-up, build, test, run.
#   ./do setup   install the Debian packages the build needs (only those missing)
#   ./do build   configure and build the sanitizer test build in build/
#   ./do test    setup, build, run every test through ctest
#   ./do demo    setup, build, run an end-to-end job on the emulated board
#   ./do gui     setup, build, start the window
#   ./do vmtest  the kernel path: the Debian kernel's parport drivers in QEMU drive the
#                emulated board (vm/vmtest.sh; records in build/vmtest/)
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# mame-tools brings jedutil, an independent JEDEC reader the tests check our files against.
packages=(cmake g++ ninja-build libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-qpa-plugins fonts-dejavu-core mame-tools)

# What ./do vmtest needs besides the build: QEMU, a static busybox and cpio for the initramfs.
vm_packages=(qemu-system-x86 busybox-static cpio)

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
gui)
    setup
    build
    shift
    if ls /dev/parport* >/dev/null 2>&1 || [ $# -gt 0 ]; then
        exec "$top/build/app/morvenix" "$@"
    fi
    echo "do: no parallel port on this machine; starting with the emulated board (GAL16V8)"
    exec "$top/build/app/morvenix" --virtual GAL16V8 --chip "$top/build/demo-chip.txt"
    ;;
vmtest)
    setup "${vm_packages[@]}"
    JOBS=$jobs exec "$top/vm/vmtest.sh"
    ;;
*)
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
