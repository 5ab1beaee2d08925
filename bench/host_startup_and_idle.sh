#!/usr/bin/env bash
# Benchmark of the real host: start-up after the login, resident memory after a minute, and CPU used
# per minute while idle-polling loadsim at five frames a second. Prints the figures; asserts nothing.
#   bench/host_startup_and_idle.sh [BUILD_DIR]      (runs its own X server with xvfb-run)
set -euo pipefail
build=${1:-build}
if [ -z "${BENCH_UNDER_X:-}" ]; then
    exec env BENCH_UNDER_X=1 xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi

work=$(mktemp -d)
cp -a "$build/station/." "$work/station"
rm -f "$work/station/sys_set.ini" "$work/station/db/sys_set.mdb"
mkdir -p "$work/run" "$work/station/dev"
export XDG_RUNTIME_DIR=$work/run
cleanup() {
    kill -TERM "${host:-}" "${loadsim:-}" 2>/dev/null || true
    sleep 0.5
    rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/loadsim/loadsim" --link "$work/station/dev/com1" --breaks 1 --start-delay 100000 --noise 0 \
    > "$work/loadsim.out" 2> "$work/loadsim.log" &
loadsim=$!
for _ in $(seq 1 50); do grep -q ready "$work/loadsim.out" 2>/dev/null && break; sleep 0.1; done

now_ms() { date +%s%3N; }
started=$(now_ms)
"$work/station/vamodesk" > "$work/host.log" 2>&1 &
host=$!
until login=$(xdotool search --onlyvisible --name "登录" 2>/dev/null | head -n 1) && [ -n "$login" ]; do sleep 0.05; done
login_shown=$(now_ms)
xdotool windowfocus --sync "$login"
xdotool type --delay 0 583
xdotool key Return
# A fresh station asks for a new password at the first log-on; start-up is timed from its 确定.
until change=$(xdotool search --onlyvisible --name "修改初始密码" 2>/dev/null | head -n 1) && [ -n "$change" ]; do
    sleep 0.05
done
xdotool windowfocus --sync "$change"
xdotool type --delay 0 bench-admin
xdotool key Tab
xdotool type --delay 0 bench-admin
xdotool key Return
pressed=$(now_ms)
for _ in $(seq 1 400); do
    box=$(xdotool search --onlyvisible --name "功能无效" 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && { xdotool windowfocus --sync "$box"; xdotool key Return; }
    xdotool search --onlyvisible --name "压力机试验系统" >/dev/null 2>&1 && break
    sleep 0.01
done
shown=$(now_ms)

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$host/stat"; }
sleep 5
before=$(cpu_ticks)
sleep 60
after=$(cpu_ticks)
rss_kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$host/status")
polls=$(wc -l < "$work/loadsim.log" || true)

echo "login dialog shown after start:        $((login_shown - started)) ms"
echo "main window shown after the login:     $((shown - pressed)) ms   (goal: at most 1500 ms)"
echo "resident memory after a minute:        $((rss_kb / 1024)) MB   (goal: at most 150 MB)"
awk -v t=$((after - before)) -v hz="$clock_ticks" \
    'BEGIN { printf "CPU while idle-polling, per minute:    %.2f s = %.2f %% of one core   (goal: at most 0.5 %%)\n", t / hz, 100 * t / hz / 60 }'
