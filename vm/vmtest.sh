#!/usr/bin/env bash
# The kernel path in a VM: the Debian kernel's parport_pc and ppdev, in QEMU, drive QEMU's
# parallel port, whose host side is our emulated board (a library preloaded into QEMU). The
# guest writes, verifies, reads, kills a write and stops one in a pulse; the host checks every
# record against the others, and that the guest's program went through ppdev. Then the GPIO
# adapter drives lines of the kernel's gpio-sim (a module built here for that kernel), and the
# lines' values in each board state are held against the wiring (build/vmtest/gpio-sim.log).
# Exit status 0 only when every step did what it should. Every wait has a bound: the guest's
# silence, the whole run and each command in the guest.
#   vm/vmtest.sh        (./do vmtest installs the packages first, then runs this)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build=$top/build-vm          # the release build, the kernel and the initramfs
out=$top/build/vmtest        # what the run leaves for a person to look at
log=$out/vmtest.log
type=GAL16V8
jed=$top/examples/gal16v8-pattern.jed
silence=150                  # seconds the guest may say nothing before the run is stopped
whole_run=900                # seconds for one boot, even on a slow emulated CPU

mkdir -p "$out" "$build"
rm -f "$out"/gpio-sim.log "$out"/gpio-swapped*.log "$out"/*.trace "$out"/*.rules "$out"/*chip.txt "$out"/read.jed "$out"/console.* "$out"/probe.log
: >"$log"
started=$(date +%s)
say() { echo "vmtest: $*" | tee -a "$log"; }
fail() {
    say "FAILED: $*"
    say "the whole run is in $log"
    exit 1
}

# The distribution kernel, unpacked into the build tree (never installed): vmlinuz and the
# three modules the guest loads.
fetch_kernel() {
    local package deb
    kernel_package() {
        apt-cache depends linux-image-amd64 2>/dev/null |
            awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
    }
    update_lists() {
        say "$1: apt-get update"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        timeout 600 $sudo apt-get update -qq >>"$log" 2>&1 || true
        package=$(kernel_package)
    }
    download() {
        rm -rf "$build/kernel"
        mkdir -p "$build/kernel"
        (cd "$build/kernel" && timeout 600 apt-get download -q "$package") >>"$log" 2>&1
    }
    package=$(kernel_package)
    [ -n "$package" ] || update_lists "apt-cache knows no linux-image-amd64"
    [ -n "$package" ] || fail "apt-cache knows no linux-image-amd64; is a Debian mirror in the sources?"
    # A kernel unpacked before configfs.ko was wanted is unpacked again.
    if [ ! -f "$build/kernel/$package/.complete" ] ||
        ! ls "$build/kernel/$package"/lib/modules/*/kernel/fs/configfs/configfs.ko >/dev/null 2>&1; then
        say "fetching $package (apt-get download, unpacked into $build/kernel/$package)"
        # Old package lists name a kernel the mirror dropped at a later point release.
        if ! download; then
            update_lists "$package is not on the mirror (old package lists?)"
            download || fail "apt-get download $package failed; is the network or the mirror reachable?"
        fi
        kernel_root=$build/kernel/$package
        mkdir -p "$kernel_root"
        deb=$(ls "$build/kernel/${package}"_*.deb)
        dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$kernel_root" --wildcards \
            './boot/vmlinuz-*' './lib/modules/*/kernel/drivers/parport/parport.ko' \
            './lib/modules/*/kernel/drivers/parport/parport_pc.ko' \
            './lib/modules/*/kernel/drivers/char/ppdev.ko' \
            './lib/modules/*/kernel/fs/configfs/configfs.ko' ||
            fail "$deb does not hold vmlinuz, the parport modules and configfs"
        rm -f "$deb"
        touch "$kernel_root/.complete"
    fi
    kernel_root=$build/kernel/$package
    kernel_package=$package
    vmlinuz=$(ls "$kernel_root"/boot/vmlinuz-*)
    modules=$(ls -d "$kernel_root"/lib/modules/*/kernel)
}

# gpio-sim, which this kernel is built without, as a module of our own from the kernel's
# source of the same version, against its headers (all Debian packages, unpacked into the
# build tree). The kernel has no simulated interrupt domain either (CONFIG_IRQ_SIM), so its
# irq_sim.c goes into the same module; it hands a simulated interrupt on through
# generic_handle_irq, since irq_to_desc is not exported to modules. The module's vermagic must
# be the kernel's own, as ppdev.ko's.
build_gpio_sim() {
    local release version dir=$build/gpio-sim root=$build/gpio-sim/root src
    release=${kernel_package#linux-image-}
    # The version apt-get download fetched the kernel at.
    version=$(apt-cache policy "$kernel_package" 2>/dev/null | awk '/Candidate:/ { print $2 }')
    [ "$version" != "(none)" ] || version=""
    [ -n "$version" ] || fail "apt-cache knows no version of $kernel_package"
    local mod=$dir/$release-$version
    gpio_sim=$mod/gpio-sim.ko
    [ ! -f "$mod/.complete" ] || return 0
    say "building gpio-sim for $release ($version) in $dir"
    rm -rf "$dir"
    mkdir -p "$root" "$mod"
    local common=${release%-amd64}-common
    # 6.1.0-59-amd64: the series 6.1 names the kbuild and the source packages.
    local series=${release%%.0-*}
    (cd "$dir" && timeout 900 apt-get download -q "linux-headers-$release=$version" \
        "linux-headers-$common=$version" "linux-kbuild-$series=$version" \
        "linux-source-$series=$version") >>"$log" 2>&1 ||
        fail "apt-get download of the headers and the source of $release failed (see $log)"
    for deb in "$dir"/linux-headers-*.deb "$dir"/linux-kbuild-*.deb; do
        dpkg-deb -x "$deb" "$root"
    done
    local headers=$root/usr/src/linux-headers-$release
    # The headers name their common part by its installed path.
    echo "include $root/usr/src/linux-headers-$common/Makefile" >"$headers/Makefile"
    for symbol in gpiochip_add_data_with_key devm_gpiochip_add_data_with_key gpiochip_get_desc \
        gpiochip_request_own_desc gpiochip_free_own_desc configfs_register_subsystem \
        generic_handle_irq irq_domain_create_simple; do
        grep -qP "\t$symbol\t" "$headers/Module.symvers" ||
            fail "$release exports no $symbol to modules: gpio-sim cannot be built for it"
    done
    src=$dir/src
    mkdir -p "$src"
    dpkg-deb --fsys-tarfile "$dir"/linux-source-*.deb | tar -xO --wildcards './usr/src/linux-source-*.tar.xz' |
        tar -xJ -C "$src" --strip-components=1 --wildcards '*/drivers/gpio/gpio-sim.c' \
            '*/drivers/gpio/gpiolib.h' '*/kernel/irq/irq_sim.c' ||
        fail "the kernel source of $version does not hold gpio-sim.c and irq_sim.c"
    cp "$src/drivers/gpio/gpio-sim.c" "$mod/gpio-sim-main.c"
    cp "$src/drivers/gpio/gpiolib.h" "$mod/"
    sed 's/handle_simple_irq(irq_to_desc(irqnum));/generic_handle_irq(irqnum);/' \
        "$src/kernel/irq/irq_sim.c" >"$mod/irq-sim.c"
    grep -q 'generic_handle_irq(irqnum)' "$mod/irq-sim.c" ||
        fail "irq_sim.c of $version does not hand on its interrupts as expected"
    printf 'obj-m := gpio-sim.o\ngpio-sim-y := gpio-sim-main.o irq-sim.o\n' >"$mod/Kbuild"
    make -C "$headers" M="$mod" -j "$jobs" modules >>"$log" 2>&1 ||
        fail "gpio-sim did not build against the headers of $release (see $log)"
    local want got
    want=$(vermagic "$modules/drivers/char/ppdev.ko")
    got=$(vermagic "$gpio_sim")
    [ -n "$want" ] && [ "$want" = "$got" ] ||
        fail "gpio-sim.ko has vermagic '$got', the kernel's modules '$want'"
    say "gpio-sim.ko built, vermagic $got"
    rm -rf "$root" "$src" "$dir"/*.deb
    touch "$mod/.complete"
}
vermagic() { readelf -p .modinfo "$1" 2>/dev/null | sed -n 's/.*vermagic=//p'; }

release_build() {
    say "release build of morvenix-cli and the host board in $build"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVENIX_TESTS=OFF \
        >>"$log" 2>&1 || fail "cmake could not configure $build (see $log)"
    cmake --build "$build" -j "$jobs" --target morvenix-cli morvenix_vmboard morvenix-vmcheck \
        morvenix-vmgpio morvenix-vmhybrid \
        >>"$log" 2>&1 || fail "the release build failed (see $log)"
    cli=$build/app/morvenix-cli
    vmboard=$build/vm/libmorvenix_vmboard.so
    vmcheck=$build/vm/morvenix-vmcheck
    vmgpio=$build/vm/morvenix-vmgpio
    vmhybrid=$build/vm/morvenix-vmhybrid
}

# Our own initramfs: busybox, the modules, morvenix-cli with the shared libraries it needs,
# the example map and the init script.
make_initramfs() {
    local root=$build/initramfs lib
    rm -rf "$root"
    mkdir -p "$root"/{bin,lib/modules,proc,sys,dev,tmp}
    cp /bin/busybox "$root/bin/"
    for applet in $(/bin/busybox --list); do
        [ -e "$root/bin/$applet" ] || ln -s busybox "$root/bin/$applet"
    done
    cp "$modules/drivers/parport/parport.ko" "$modules/drivers/parport/parport_pc.ko" \
        "$modules/drivers/char/ppdev.ko" "$root/lib/modules/"
    cp "$modules/fs/configfs/configfs.ko" "$gpio_sim" "$root/lib/modules/"
    cp "$cli" "$vmgpio" "$vmhybrid" "$root/bin/"
    for lib in $( (ldd "$cli" && ldd "$vmgpio" && ldd "$vmhybrid") | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'); do
        cp --parents -L "$lib" "$root"
    done
    cp "$jed" "$root/"
    cp "$top/vm/guest-init.sh" "$root/init"
    chmod 755 "$root/init"
    initramfs=$build/initramfs.cpio
    (cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet --owner=0:0) >"$initramfs"
}

cmdline="console=ttyS0 loglevel=3 panic=-1"
qemu_base() {
    qemu=(qemu-system-x86_64 -nodefaults -no-user-config -machine pc -m 256 -display none
        -monitor none -no-reboot -serial stdio -kernel "$vmlinuz" -initrd "$initramfs")
}

# KVM when /dev/kvm answers and a guest boots under it within a short time; on some hosts a
# KVM guest never gets past the firmware, so the probe decides, not the device file. The
# answer is kept per machine (and kernel, and QEMU), since the probe costs its whole time
# limit where KVM does not start.
probe_cache() {
    local machine
    machine=$(cat /etc/machine-id 2>/dev/null || hostname)
    echo "${XDG_CACHE_HOME:-$build}/morvenix-kvm-probe-$machine-$(uname -r)-$(qemu-system-x86_64 --version | awk 'NR == 1 { print $4 }')"
}

choose_accel() {
    accel=(-accel tcg)
    local cache
    cache=$(probe_cache)
    if [ -f "$cache" ]; then
        [ "$(cat "$cache")" != kvm ] || accel=(-accel kvm -cpu host)
        say "acceleration: ${accel[*]} (the probe's answer kept in $cache)"
        return
    fi
    if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
        # Into a file, not a pipe into grep -q: grep leaving at the first match would end tee
        # and QEMU with SIGPIPE, and under pipefail a guest that answered would count as none.
        local probe=$out/probe.log
        timeout -k 2 10 "${qemu[@]}" -accel kvm -cpu host -append "$cmdline morvenix.probe" \
            </dev/null >"$probe" 2>&1 || true
        cat "$probe" >>"$log"
        if grep -q '@@PROBE ok' "$probe"; then
            accel=(-accel kvm -cpu host)
        fi
    fi
    mkdir -p "$(dirname "$cache")"
    if [ "${accel[1]}" = kvm ]; then echo kvm >"$cache"; else echo tcg >"$cache"; fi
    say "acceleration: ${accel[*]}"
}

# The boot with the steps. The console is a pair of FIFOs: the guest's lines are read as they
# come, and at each "@@STEP NAME" the host names the new step to the board (a file the board
# reads at its next ioctl) before it lets the guest go on.
qemu_pid=""
stop_qemu() { [ -z "$qemu_pid" ] || kill "$qemu_pid" 2>/dev/null || true; }
trap stop_qemu EXIT

boot() {
    local port=$out/parport step_file=$out/step console=$out/console.log
    local fifo_in=$out/console.in fifo_out=$out/console.out line name previous="" patience
    rm -f "$port" "$step_file" "$out/host-chip.txt" "$fifo_in" "$fifo_out"
    : >"$port" # QEMU checks that the device file exists before it opens it
    mkfifo "$fifo_in" "$fifo_out"
    exec 3<>"$fifo_in"
    (exec timeout -k 5 "$whole_run" env LD_PRELOAD="$vmboard" MORVENIX_VMBOARD_PORT="$port" \
        MORVENIX_VMBOARD_TYPE=$type MORVENIX_VMBOARD_CHIP="$out/host-chip.txt" \
        MORVENIX_VMBOARD_DIR="$out" MORVENIX_VMBOARD_STEP="$step_file" \
        "${qemu[@]}" "${accel[@]}" -append "$cmdline" \
        -chardev parallel,id=p0,path="$port" -parallel chardev:p0 \
        <"$fifo_in" >"$fifo_out" 2>&1) &
    qemu_pid=$!
    exec 4<"$fifo_out"
    done_seen=""
    while :; do
        read_status=0 patience=$silence
        [ -z "$done_seen" ] || patience=30
        # Under KVM a guest boots in seconds; one that has not reached its first step in a
        # minute is stalled.
        [ "${accel[1]}" != kvm ] || [ -n "$previous" ] || patience=60
        IFS= read -r -t "$patience" line <&4 || read_status=$?
        if [ "$read_status" -gt 128 ] && [ -n "$done_seen" ]; then
            say "QEMU did not end 30 s after the guest powered off; stopping it"
            stop_qemu
            break
        elif [ "$read_status" -gt 128 ] && [ "${accel[1]}" = kvm ] && [ -z "$previous" ]; then
            # A KVM guest that passed the probe may still stall; emulation gets there.
            say "the KVM guest said nothing for $patience s before its first step; again with TCG"
            stop_qemu
            wait "$qemu_pid" 2>/dev/null || true
            qemu_pid=""
            exec 3>&- 4<&-
            echo tcg >"$(probe_cache)"
            accel=(-accel tcg)
            boot
            return
        elif [ "$read_status" -gt 128 ]; then
            stop_qemu
            fail "the guest said nothing for $silence s (last step: ${previous:-boot})"
        fi
        [ "$read_status" = 0 ] || break # QEMU has ended
        line=${line%$'\r'}
        # As a terminal shows it: a progress line rewritten in place (a return, then erase to
        # the line's end) leaves only what follows its last return.
        line=${line##*$'\r'}
        line=${line//$'\e[K'/}
        printf '%s\n' "$line" >>"$console"
        case "$line" in
        @@STEP\ *)
            name=${line#@@STEP }
            if [ "$previous" = write ]; then
                cp "$out/host-chip.txt" "$out/chip.txt" || say "the host board kept no chip file"
            fi
            printf '%s\n' "$name" >"$step_file.new"
            mv "$step_file.new" "$step_file"
            printf 'go\n' >&3
            previous=$name
            say "guest: step $name"
            ;;
        @@STATUS\ * | @@FAIL\ *) say "guest: ${line#@@}" ;;
        @@DONE) done_seen=1 ;;
        @@FILE\ * | @@END\ * | @@GPIO\ * | @@HOLD\ * | @@IOCTLS\ *) ;;
        @@*) say "guest: ${line#@@}" ;;
        esac
    done
    wait "$qemu_pid" || say "QEMU ended with status $?"
    qemu_pid=""
    exec 3>&- 4<&-
    cat "$console" >>"$log"
    [ -n "$done_seen" ] || fail "the guest did not finish its steps (see $console)"
}

# The ppdev register calls the guest's kernel counted in step $1 ("@@IOCTLS STEP PPWDATA
# PPWCONTROL PPRSTATUS") against the data writes, control writes and status reads of its trace.
ioctl_check() {
    local counted traced
    counted=$(awk -v name="$1" '$1 == "@@IOCTLS" && $2 == name { print $3, $4, $5 }' \
        "$out/console.log")
    traced="$(grep -c ' W 0378 ' "$out/guest-$1.trace") $(grep -c ' W 037A ' "$out/guest-$1.trace")"
    traced="$traced $(grep -c ' R 0379 ' "$out/guest-$1.trace")"
    if [ -n "$counted" ] && [ "$counted" = "$traced" ]; then
        say "$1: the guest's kernel counted $counted ppdev register calls, as its trace lists"
        return 0
    fi
    say "FAILED: $1: the guest's kernel counted '${counted:-nothing}' ppdev register calls (data, control, status), its trace lists $traced"
    return 1
}

# A file the guest sent as base64 between "@@FILE NAME" and "@@END NAME".
unpack() {
    awk -v name="$1" '$0 == "@@END " name { inside = 0 } inside { print } \
        $0 == "@@FILE " name { inside = 1 }' "$out/console.log" | base64 -d >"$out/$1" ||
        fail "the guest's $1 did not come through the console intact"
}

status_of() { awk -v name="$1" '$1 == "@@STATUS" && $2 == name { print $3 }' "$out/console.log"; }

check() {
    local failures=0 chip_copy=$out/chip-check.txt s
    for s in write verify read; do
        [ "$(status_of $s)" = 0 ] || {
            say "FAILED: the guest's $s ended with status '$(status_of $s)' (see console.log)"
            failures=$((failures + 1))
        }
    done
    [ "$(status_of stop)" = 1 ] || {
        say "FAILED: the stopped write ended with status '$(status_of stop)', not 1"
        failures=$((failures + 1))
    }
    grep -q '@@STATUS stop .* caught in a pulse: yes' "$out/console.log" || {
        say "FAILED: the write was not stopped in a programming pulse"
        failures=$((failures + 1))
    }
    # The proof that the kernel's driver carried the writes: ppdev loaded, and the program's
    # open files hold the port's device.
    awk '$0 == "@@LSMOD" { on = 1; next } $0 == "@@LSMOD end" { on = 0 } on' \
        "$out/console.log" | grep -q '^ppdev' || {
        say "FAILED: lsmod in the guest does not list ppdev"
        failures=$((failures + 1))
    }
    if awk '$0 == "@@FDS" { on = 1; next } $0 == "@@FDS end" { on = 0 } on' \
        "$out/console.log" | grep -q -- '-> /dev/parport0$'; then
        say "the stopped program held /dev/parport0 open"
    else
        say "FAILED: the stopped program's open files hold no /dev/parport0"
        failures=$((failures + 1))
    fi
    [ "$(status_of kill)" = 137 ] || {
        say "FAILED: the killed write ended with status '$(status_of kill)', not 137 (SIGKILL)"
        failures=$((failures + 1))
    }
    for f in guest-write.trace guest-verify.trace guest-read.trace guest-kill.trace \
        guest-stop.trace read.jed; do
        unpack "$f"
    done
    # How far the write came before the kill, by the guest's own trace: control 01 begins a
    # row's programming pulse, so with six begun five rows are done.
    pulses=$(grep -c ' W 037A 01$' "$out/guest-kill.trace" || true)
    if [ "$pulses" -ge 6 ]; then
        say "the write was killed after $pulses row programming pulses had begun"
    else
        say "FAILED: the write was killed after only $pulses row programming pulses (6 wanted)"
        failures=$((failures + 1))
    fi
    [ -f "$out/chip.txt" ] || fail "no chip file was kept after the write"
    # The host chip after the write holds the file's map, and the map the guest read back is
    # the chip's: our own verify on the host says so, on a copy, so chip.txt stays as it was.
    for map in "$jed" "$out/read.jed"; do
        cp "$out/chip.txt" "$chip_copy"
        if "$cli" --virtual $type --chip "$chip_copy" --type $type verify "$map" >>"$log" 2>&1; then
            say "the host chip after the write verifies against $(basename "$map")"
        else
            say "FAILED: the host chip after the write does not verify against $map"
            failures=$((failures + 1))
        fi
    done
    rm -f "$chip_copy"
    # The same write on the emulated board inside the program, for its register sequence.
    "$cli" --virtual $type --chip "$out/emulated-chip.txt" --type $type --yes --no-verify \
        --trace "$out/emulated-write.trace" write "$jed" >>"$log" 2>&1 || {
        say "FAILED: the write on the emulated board failed (see $log)"
        failures=$((failures + 1))
    }
    "$vmcheck" same write "$out/guest-write.trace" "$out/emulated-write.trace" | tee -a "$log" ||
        failures=$((failures + 1))
    "$vmcheck" rules probe "$out/host-probe.rules" | tee -a "$log" || failures=$((failures + 1))
    for s in write verify read; do
        "$vmcheck" step $s "$out/guest-$s.trace" "$out/host-$s.trace" "$out/host-$s.rules" |
            tee -a "$log" || failures=$((failures + 1))
    done
    "$vmcheck" step kill "$out/guest-kill.trace" "$out/host-kill.trace" "$out/host-kill.rules" \
        --killed | tee -a "$log" || failures=$((failures + 1))
    "$vmcheck" step stop "$out/guest-stop.trace" "$out/host-stop.trace" "$out/host-stop.rules" \
        --stopped 100 | tee -a "$log" || failures=$((failures + 1))
    for s in gpio-rest gpio-hold gpio-swapped; do
        [ "$(status_of $s)" = 0 ] || {
            say "FAILED: the guest's $s ended with status '$(status_of $s)' (see console.log)"
            failures=$((failures + 1))
        }
    done
    # Every register access the guest's trace lists was a ppdev call of the program's, counted
    # by the guest's kernel: a program that claims the port but drives it by port I/O makes
    # writes the board sees all the same. The sabotage step is such a program, and must fail.
    for s in write verify read; do
        ioctl_check $s || failures=$((failures + 1))
    done
    unpack guest-hybrid.trace
    if ioctl_check hybrid >/dev/null; then
        say "FAILED: the hybrid guest (a ppdev claim, the registers by outb/inb) passed the count"
        failures=$((failures + 1))
    else
        say "the hybrid guest (a ppdev claim, the registers by outb/inb) fails the count, as it must"
    fi
    "$vmcheck" gpio "$out/console.log" >"$out/gpio-sim.log" || failures=$((failures + 1))
    cat "$out/gpio-sim.log" >>"$log"
    grep FAILED "$out/gpio-sim.log" || say "gpio-sim: the lines of every state as the wiring says"
    # The sabotage: D0 and D2 read back each at the other's offset must fail the same check.
    unpack gpio-swapped.log
    if "$vmcheck" gpio "$out/gpio-swapped.log" >"$out/gpio-swapped-check.log"; then
        say "FAILED: gpio-sim: D0 and D2 swapped passed the check"
        failures=$((failures + 1))
    else
        say "gpio-sim: D0 and D2 swapped fail the check, as they must"
    fi
    [ "$failures" = 0 ] || fail "$failures checks failed"
}

fetch_kernel
build_gpio_sim
release_build
make_initramfs
qemu_base
choose_accel
boot
check
say "passed in $(($(date +%s) - started)) s; records in $out"
