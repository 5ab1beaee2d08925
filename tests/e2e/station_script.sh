# Sourced by the scripts that run the real station under an X server: a work folder removed at the end
# with every process started (pids), failure reports, window lookups and a fresh copy of the station.
# The sourcing script sets `scenario` (a name for its reports) before it calls fail.

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    sleep 0.3
    for pid in "${pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    chmod -R u+w "$work" 2>/dev/null || true # a scenario may have made its copy of the station read-only
    rm -rf "$work"
}
trap cleanup EXIT

# Reports the failure with a screenshot and the end of every log, and ends the script.
fail() {
    echo "FAILED (${scenario:-station}): $*" >&2
    if [ -n "${artifacts:-}" ]; then
        import -window root "$artifacts/${scenario:-station}_failed.png" 2>/dev/null || true
    fi
    for log in "$work"/*.log; do
        echo "--- $log" >&2
        tail -n 20 "$log" >&2 || true
    done
    exit 1
}

# The visible window whose whole name matches the regular expression $1, or nothing.
window_named() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}

# Waits up to $2 seconds for the window named $1 (as window_named); prints its id.
wait_window() {
    local id
    for _ in $(seq 1 $(($2 * 10))); do
        id=$(window_named "$1")
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds for a visible window of process $1; prints its id.
wait_window_of() {
    local id
    for _ in $(seq 1 $(($2 * 10))); do
        id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Every file and folder below $1 with its size, time and mode: what a run must leave as it was.
folder_manifest() {
    find "$1" -printf '%P %y %s %T@ %m\n' | sort
}

# A copy of the station folder $1 as a fresh station in $station: no settings, users, records or links;
# its own runtime folder (single-instance lock) and no offscreen platform.
# The password of admin: the initial 583 of a fresh station until log_in has replaced it at the first
# log-on, then $new_admin_password.
admin_password=583
new_admin_password=e2e-admin
# Logs in as admin in the log-on dialog $1: the password and Return; at the first log-on with the initial
# password, the new one twice in 修改初始密码, which must come before anything else.
log_in() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    xdotool type --delay 30 "$admin_password"
    xdotool key Return
    if [ "$admin_password" = 583 ]; then
        local change
        change=$(wait_window "修改初始密码" 10) || fail "the first log-on with 583 asked for no new password"
        xdotool windowactivate --sync "$change" 2>/dev/null || xdotool windowfocus --sync "$change"
        xdotool type --delay 30 "$new_admin_password"
        xdotool key Tab
        xdotool type --delay 30 "$new_admin_password"
        xdotool key Return
        admin_password=$new_admin_password
    fi
}

fresh_station() {
    # xvfb-run starts the script once its server is up; one slow to take connections on a loaded machine
    # is waited for here, so that the station's start does not fail on it.
    for _ in $(seq 1 100); do
        xdotool getdisplaygeometry > /dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool getdisplaygeometry > /dev/null 2>&1 || fail "the X server $DISPLAY does not answer"
    admin_password=583
    station=$work/station
    cp -a "$1/." "$station"
    rm -f "$station/sys_set.ini" "$station/db/sys_set.mdb" "$station/db/temp_mdb.mdb"
    rm -rf "$station/output" "$station/shangchuan" "$station/dev"
    mkdir -p "$station/output" "$station/shangchuan" "$station/dev" "$work/run"
    chmod 700 "$work/run"
    export XDG_RUNTIME_DIR=$work/run
    unset QT_QPA_PLATFORM
}

# Starts loadsim ($loadsim) on the station's COM1 (below $data when the data lie apart) with the given
# options and waits until it answers.
start_loadsim() {
    "$loadsim" --link "${data:-$station}/dev/com1" "$@" > "$work/loadsim.out" 2> "$work/loadsim.log" &
    pids+=($!)
    for _ in $(seq 1 50); do
        grep -q "ready" "$work/loadsim.out" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "loadsim did not get ready"
}
