#!/usr/bin/env bash
# The run command: installs what is missing, builds the station, starts the controller simulator on the
# station's COM1 and starts vamodesk. Log in as admin with the password 583.
#   scripts/run-station.sh            on a desktop
#   DISPLAY=:99 scripts/run-station.sh    on a virtual X server started with: Xvfb :99 -screen 0 1280x1024x24 -nolisten tcp &
# Options after -- go to loadsim (default: three specimens of 300, 320 and 400 kN at 20 kN/s, repeated).
#   --uplink   puts the stand-in upload program into the station's program folder (build/station/uplink);
#              the station starts it when 数据上传 is 1. Without it, a stand-in left there by an earlier
#              --uplink run is taken away again.
#   --lab      starts a local lab database in build/lab-db (scripts/lab-db.sh), names it in section [lab]
#              of the station's sys_set.ini and runs the mirror labsync beside the station.
set -euo pipefail
cd "$(dirname "$0")/.."

install_uplink=0
with_lab=0
loadsim_options=(--breaks 300,320,400 --rate 20 --hold 1 --pause 5 --repeat)
while [ $# -gt 0 ]; do
    case "$1" in
        --uplink) install_uplink=1; shift ;;
        --lab) with_lab=1; shift ;;
        --) shift; loadsim_options=("$@"); break ;;
        *) echo "run-station: unknown option $1 (options: --uplink, --lab, -- <loadsim options>)" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run-station: no display; start one (Xvfb :99 -screen 0 1280x1024x24 -nolisten tcp &) and run DISPLAY=:99 $0" >&2
    exit 2
fi

station=build/station
stand_in=build/tools/uplink/uplink
if [ "$install_uplink" = 1 ]; then
    cp "$stand_in" "$station/uplink"
    echo "run-station: stand-in upload program in $station/uplink (rows go to $station/shangchuan/uplink-sent.jsonl)"
elif [ -f "$station/uplink" ] && cmp -s "$stand_in" "$station/uplink"; then
    rm "$station/uplink"
fi
build/tools/loadsim/loadsim --link "$station/dev/com1" "${loadsim_options[@]}" > build/loadsim.out 2> build/loadsim.log &
loadsim=$!
labsync=
trap 'kill -TERM $loadsim $labsync 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
    grep -q ready build/loadsim.out 2>/dev/null && break
    sleep 0.1
done
cat build/loadsim.out

if [ "$with_lab" = 1 ]; then
    lab_db=$(scripts/lab-db.sh start build/lab-db | tail -n 1)
    # A lab of one machine: the server's superuser on its socket is the administrator and this station.
    build/tools/labsync/labsync --db "$lab_db" --init
    build/tools/labsync/labsync --station "$station" --db "$lab_db" --save-db --once > /dev/null
    build/tools/labsync/labsync --station "$station" > build/labsync.log 2>&1 &
    labsync=$!
    echo "run-station: lab database $lab_db (stop it with scripts/lab-db.sh stop build/lab-db); labsync logs to build/labsync.log"
fi

echo "run-station: starting $station/vamodesk (log in as admin, password 583)"
"$station/vamodesk"
