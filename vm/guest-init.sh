#!/bin/sh
# The guest's init: loads the kernel's parallel-port drivers for the port at 0x378, runs the
# steps of the VM test on /dev/parport0 and powers off. It talks to the host on the console
# only: "@@STEP NAME" and a wait for the host's "go" (so the host can start a new record
# before the step touches the port), "@@STATUS NAME CODE" after each command, and files as
# base64 between "@@FILE NAME" and "@@END NAME". Every wait is bounded.
# shellcheck shell=dash disable=SC2086,SC2162,SC3045
# (busybox ash has read -t; $cli is meant to split into words)
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
exec </dev/console >/dev/console 2>&1
stty -echo
dmesg -n 1

finish() {
    echo "@@DONE"
    sync
    poweroff -f
}

if grep -q morvenix.probe /proc/cmdline; then
    echo "@@PROBE ok"
    finish
fi

step() {
    echo "@@STEP $1"
    read -r -t 60 _ || { echo "@@FAIL no answer from the host for step $1"; finish; }
}

send() { # send NAME FILE
    echo "@@FILE $1"
    [ -f "$2" ] && base64 "$2"
    echo "@@END $1"
}

modules=/lib/modules
if ! insmod $modules/parport.ko || ! insmod $modules/parport_pc.ko io=0x378 irq=none ||
    ! insmod $modules/ppdev.ko; then
    echo "@@FAIL the parallel-port modules did not load"
    finish
fi
dmesg | grep parport0
# The drivers the program goes through, for the log.
echo "@@LSMOD"
lsmod
echo "@@LSMOD end"
for _ in 1 2 3 4 5 6 7 8 9 10; do
    [ -c /dev/parport0 ] && break
    sleep 1
done
[ -c /dev/parport0 ] || { echo "@@FAIL no /dev/parport0"; finish; }
# What morvenix-cli looks at to find the kernel's ports, for the log.
ls -d /sys/bus/parport/devices/* /proc/sys/dev/parport/*/base-addr
cat /proc/sys/dev/parport/parport0/base-addr

# The ppdev register calls the guest's programs make, counted by the kernel (a kprobe on
# ppdev's ioctl entry): "@@IOCTLS NAME PPWDATA PPWCONTROL PPRSTATUS" after a step.
tracing=/sys/kernel/tracing
mount -t tracefs nodev $tracing 2>/dev/null
echo 8192 >$tracing/buffer_size_kb
echo 'p:morvenix/ppioctl pp_ioctl cmd=%si:x32' >>$tracing/kprobe_events ||
    echo "@@FAIL no kprobe on pp_ioctl: the ppdev calls cannot be counted"
count_from() {
    echo >$tracing/trace
    echo 1 >$tracing/events/morvenix/ppioctl/enable
}
count_to() { # count_to NAME
    echo 0 >$tracing/events/morvenix/ppioctl/enable
    echo "@@IOCTLS $1 $(grep -c 'cmd=0x40017086' $tracing/trace)" \
        "$(grep -c 'cmd=0x40017084' $tracing/trace) $(grep -c 'cmd=0x80017081' $tracing/trace)"
}

cli="morvenix-cli --port 1 --type GAL16V8"
jed=/gal16v8-pattern.jed

# Questions get --yes and never the console: a command must not wait for an answer. Each has
# less time than the host's patience with a silent guest, so its status still comes through.
run() { # run NAME COMMAND...: the command's output, then its status
    name=$1
    shift
    echo "\$ $*"
    timeout 100 "$@" </dev/null
    echo "@@STATUS $name $?"
}

step write
count_from
run write $cli --yes --no-verify --trace /tmp/guest-write.trace write $jed
count_to write
step verify
count_from
run verify $cli --yes --trace /tmp/guest-verify.trace verify $jed
count_to verify
step read
count_from
run read $cli --yes --trace /tmp/guest-read.trace read /tmp/read.jed
count_to read
# The sabotage: a claim of the port with its registers driven by outb and inb.
step hybrid
count_from
run hybrid morvenix-vmhybrid /tmp/guest-hybrid.trace
count_to hybrid

# A write killed with SIGKILL once at least five rows are programmed. The trace grows as the
# program writes; control 01 (VCC on, VPP on, P/V high, STB low) begins a row's programming
# pulse (the erase before them has its own), so the sixth begun means five rows are done.
step kill
echo "\$ $cli --yes --no-verify --trace /tmp/guest-kill.trace write $jed &"
$cli --yes --no-verify --trace /tmp/guest-kill.trace write $jed </dev/null &
victim=$!
pulses=0
for _ in $(seq 1 600); do
    pulses=$(grep -c ' W 037A 01$' /tmp/guest-kill.trace 2>/dev/null)
    [ "${pulses:-0}" -ge 6 ] && break
    kill -0 $victim 2>/dev/null || break
    usleep 50000
done
kill -KILL $victim
wait $victim
status=$?
# A program cut off in the middle of its progress line leaves no newline after it: each mark
# below starts a line of its own, or the host would not find it.
echo
echo "@@STATUS kill $status after $pulses programming pulses"
# The guard powers the board down within milliseconds; give it ample time before looking.
sleep 2

# A write stopped with SIGSTOP in a 100 ms programming pulse and let go on 1 s later: the
# guard's watchdog powers the board down within the pulse and its margin, and the write fails.
# While it is stopped its open files show the port it drives.
step stop
echo "\$ $cli --yes --no-verify --pulse 100 --trace /tmp/guest-stop.trace write $jed &"
$cli --yes --no-verify --pulse 100 --trace /tmp/guest-stop.trace write $jed </dev/null &
victim=$!
caught=no
for _ in $(seq 1 2000); do
    pulses=$(grep -c ' W 037A 01$' /tmp/guest-stop.trace 2>/dev/null)
    if [ "${pulses:-0}" -ge 3 ] &&
        tail -n 1 /tmp/guest-stop.trace | grep -q ' W 037A 01$'; then
        kill -STOP $victim
        caught=yes
        break
    fi
    kill -0 $victim 2>/dev/null || break
    usleep 5000
done
# The stopped write's progress line has no end yet: the listing starts on a line of its own.
echo
echo "@@FDS"
ls -l /proc/$victim/fd
echo "@@FDS end"
sleep 1
kill -CONT $victim
wait $victim
status=$?
echo
echo "@@STATUS stop $status caught in a pulse: $caught"

# The GPIO adapter on the kernel's gpio-sim: a chip of thirteen lines made through configfs,
# named in [Morvenix]; morvenix-cli rests the board on it, then morvenix-vmgpio holds its
# states in turn while the lines' values are read through gpio-sim's sysfs ("@@GPIO STATE KEY
# VALUE"; the host holds them against the wiring). ACK is an input: gpio-sim's pull sets its
# level, as the holder asks before each state ("@@PULL").
gpio_sim() {
    if ! insmod $modules/configfs.ko || ! insmod $modules/gpio-sim.ko; then
        echo "@@FAIL configfs or gpio-sim did not load"
        return
    fi
    mkdir -p /sys/kernel/config
    mount -t configfs none /sys/kernel/config
    sim=/sys/kernel/config/gpio-sim/morvenix
    mkdir $sim $sim/bank0 && echo 13 >$sim/bank0/num_lines && echo 1 >$sim/live ||
        { echo "@@FAIL no gpio-sim chip could be made"; return; }
    chip=$(cat $sim/bank0/chip_name)
    lines=/sys/devices/platform/$(cat $sim/dev_name)/$chip
    echo "gpio-sim: $chip at $lines"
    ls -l /dev/$chip
    # Offsets in another order than the table's, so that a line taken for another shows.
    keys="GpioD0 GpioD1 GpioD2 GpioD3 GpioD4 GpioD5 GpioD6 GpioD7 GpioStrobe GpioAutofeed GpioInit GpioSelectIn GpioAck"
    offsets="12 3 7 0 9 1 11 5 2 10 4 8 6"
    mkdir -p /tmp/config/morvenix
    { echo "[Morvenix]"; echo "GpioChip=$chip"; set -- $offsets
      for key in $keys; do echo "$key=$1"; shift; done; } >/tmp/config/morvenix/win.ini
    cat /tmp/config/morvenix/win.ini
    export XDG_CONFIG_HOME=/tmp/config
    run gpio-rest morvenix-cli --port gpio rest
    ack=$(awk -F= '$1 == "GpioAck" { print $2 }' /tmp/config/morvenix/win.ini)
    hold_states "$offsets"
    echo "@@STATUS gpio-hold $status"
    # The sabotage: the same states read back with D0's and D2's offsets taken for each other,
    # as when the adapter drove each of the two lines with the other's level. The host's check
    # of this record must fail.
    set -- $offsets
    swapped="$3 $2 $1"
    shift 3
    swapped="$swapped $*"
    hold_states "$swapped" >/tmp/gpio-swapped.log
    echo "@@STATUS gpio-swapped $status"
    unset XDG_CONFIG_HOME
}

# The holder's states, each read back through gpio-sim at the offsets $1 (in the order of
# $keys) while it holds them; $status is the holder's exit status.
hold_states() {
    reading=$1
    rm -f /tmp/hold.in /tmp/hold.out
    mkfifo /tmp/hold.in
    timeout 100 morvenix-vmgpio </tmp/hold.in >/tmp/hold.out 2>&1 &
    holder=$!
    exec 5>/tmp/hold.in
    said=0
    while :; do
        line=""
        for _ in $(seq 1 200); do
            line=$(grep "^@@" /tmp/hold.out | sed -n "$((said + 1))p")
            [ -n "$line" ] && break
            kill -0 $holder 2>/dev/null || break
            usleep 50000
        done
        [ -n "$line" ] || { echo "@@FAIL the holder stopped after $said lines"; cat /tmp/hold.out; break; }
        said=$((said + 1))
        set -- $line
        case $1 in
        @@PULL) echo $2 >$lines/sim_gpio$ack/pull ;;
        @@HOLD)
            echo "$line"
            state=$2
            set -- $reading
            for key in $keys; do
                echo "@@GPIO $state $key $(cat $lines/sim_gpio$1/value)"
                shift
            done ;;
        @@END) break ;;
        esac
        echo go >&5
    done
    exec 5>&-
    wait $holder
    status=$?
    [ $status = 0 ] || cat /tmp/hold.out
}
gpio_sim

for f in guest-write.trace guest-verify.trace guest-read.trace guest-kill.trace guest-stop.trace \
    guest-hybrid.trace gpio-swapped.log read.jed; do
    send $f /tmp/$f
done
finish
