#!/usr/bin/env bash
# The real station under an X server: the vamodesk binary of the station folder against loadsim on a
# pseudo-terminal as COM1. Logs in as admin / 583 by typing into the password field (and sets a new
# password in 修改初始密码, which the first log-on asks for), checks the poll
# sequence the simulator receives and that the force display follows the simulator (through garbage on
# the line, which the log reports), takes a screenshot, and checks the single-instance rule and the
# shutdown on SIGTERM.
#   station_under_xvfb.sh STATION_DIR LOADSIM ARTIFACT_DIR
# Run it under xvfb-run (CTest does).
set -euo pipefail

station_source=$1
loadsim=$2
artifacts=$3
mkdir -p "$artifacts"

scenario=station_under_xvfb
source "$(dirname "$0")/station_script.sh"

shared_text() {
    tr -d '\000' < "/dev/shm/$1" 2>/dev/null || true
}

fresh_station "$station_source"
start_loadsim --breaks 40 --rate 4 --pause 1 --noise 0 --seed 1 --garbage 0.2 --log-polls "$work/polls.txt"

"$station/vamodesk" > "$work/host1.log" 2>&1 &
host1=$!
pids+=($host1)
login=$(wait_window "登录" 15) || fail "no login dialog"
log_in "$login"

# Method messages ("功能无效" when a plug-in is missing) are answered so that start-up goes on.
for _ in $(seq 1 30); do
    box=$(xdotool search --onlyvisible --name "功能无效" 2>/dev/null | head -n 1 || true)
    if [ -n "$box" ]; then
        xdotool windowfocus --sync "$box"
        xdotool key Return
    fi
    if xdotool search --onlyvisible --name "压力机试验系统" >/dev/null 2>&1; then
        if [ -z "$(xdotool search --onlyvisible --name "功能无效" 2>/dev/null || true)" ]; then
            break
        fi
    fi
    sleep 0.3
done
main=$(wait_window "压力机试验系统.*" 10) || fail "no main window after the login"

sleep 3
polls=$(head -n 10 "$work/polls.txt" | tr '\n' ',')
[ "$polls" = "0,0,0,1,0,0,0,0,2,0," ] || fail "poll types were $polls"

# The force display follows the simulator's ramp of 4 kN/s.
samples=()
for _ in 1 2 3 4 5 6; do
    samples+=("$(shared_text Vyx_300_MapString_press)")
    sleep 0.5
done
echo "force display samples: ${samples[*]}"
rising=0
for i in 1 2 3 4 5; do
    if awk -v a="${samples[$((i - 1))]}" -v b="${samples[$i]}" 'BEGIN { exit !(b + 0 > a + 0) }'; then
        rising=$((rising + 1))
    fi
done
[ "$rising" -ge 2 ] || fail "the force display did not follow the simulator: ${samples[*]}"
for s in "${samples[@]}"; do
    awk -v v="$s" 'BEGIN { exit !(v ~ /^-?[0-9]+\.[0-9][0-9]$/ && v + 0 <= 40.01) }' || fail "force text '$s'"
done

import -window root "$artifacts/main_window.png"

# A second start is refused while the first runs: it shows its message and ends.
"$station/vamodesk" > "$work/host2.log" 2>&1 &
host2=$!
pids+=($host2)
refusal=$(wait_window_of "$host2" 10) || fail "the second start showed nothing"
import -window root "$artifacts/second_instance.png"
xdotool windowfocus --sync "$refusal"
xdotool key Return
for _ in $(seq 1 50); do
    kill -0 "$host2" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$host2" 2>/dev/null && fail "the second instance kept running"
kill -0 "$host1" 2>/dev/null || fail "the first instance ended"

# SIGTERM runs the shutdown sequence.
kill -TERM "$host1"
for _ in $(seq 1 50); do
    kill -0 "$host1" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$host1" 2>/dev/null && fail "SIGTERM did not end the station"
grep -q "^End_Flag=0" "$station/shangchuan/pz_set.ini" || fail "End_Flag is not 0 after SIGTERM"
# The garbage on the line shows in the log: the counters while it comes, the totals at the end.
grep -q "^vamo.serial: line: .* bytes dropped by resynchronisation (+[1-9]" "$work/host1.log" \
    || fail "no report of the dropped bytes in the log"
grep -qE "^vamo.serial: line totals: [1-9][0-9]* frames decoded, [1-9][0-9]* bytes dropped" "$work/host1.log" \
    || fail "no line totals in the log at the end"
grep "vamo.serial" "$work/host1.log" | tail -n 2
[ ! -e /dev/shm/Vyx_300_MapString_press ] || fail "the shared memory was not released"

# A killed instance does not block the next start.
"$station/vamodesk" > "$work/host3.log" 2>&1 &
host3=$!
pids+=($host3)
wait_window "登录" 15 > /dev/null || fail "no login dialog for the third start"
kill -KILL "$host3"
sleep 0.3
"$station/vamodesk" > "$work/host4.log" 2>&1 &
host4=$!
pids+=($host4)
again=$(wait_window_of "$host4" 15) || fail "the start after a killed instance showed nothing"
name=$(xdotool getwindowname "$again")
[ "$name" = "登录" ] || fail "the start after a killed instance showed '$name' instead of the login"
kill -TERM "$host4"

echo "station under X: all checks passed"
