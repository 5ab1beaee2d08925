# Sourced after station_script.sh by the scripts that drive the real vamodesk as an operator does: the
# controls (from the widget map vamodesk writes), clicks, boxes, the login and the stored groups.
# $vamodesk (the program to start, default $station/vamodesk), $vamodesk_options and $data (the station's
# data folder, default $station) may be set by the sourcing script.

map=$work/widgets.txt
vamodesk_options=()

# "x y width height" of the visible control NAME, from the widget map.
control() {
    awk -F'\t' -v name="$1" '$1 == name { print $2, $3, $4, $5; found = 1; exit } END { exit !found }' "$map" \
        2>/dev/null
}
control_text() {
    awk -F'\t' -v name="$1" '$1 == name { print $6; exit }' "$map" 2>/dev/null
}
click() {
    local x y w h
    read -r x y w h < <(control "$1") || fail "no control $1 on the screen"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
# Waits up to $2 seconds until control $1 shows text $3.
wait_text() {
    for _ in $(seq 1 $(($2 * 5))); do
        [ "$(control_text "$1")" = "$3" ] && return 0
        sleep 0.2
    done
    fail "$1 shows '$(control_text "$1")' instead of '$3'"
}
# Waits up to $2 seconds until control $1 shows a text containing $3.
wait_text_containing() {
    for _ in $(seq 1 $(($2 * 5))); do
        case "$(control_text "$1")" in
        *"$3"*) return 0 ;;
        esac
        sleep 0.2
    done
    fail "$1 shows '$(control_text "$1")', without '$3'"
}
# Answers the box named $1 with key $2 (Return takes the default button, Escape closes).
answer() {
    local id
    id=$(wait_window "$1" 10) || fail "no box '$1'"
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    xdotool key "$2"
    sleep 0.5
}
# A visible box of vamodesk other than its main window (a box without caption has no name to find it by).
other_window_of_host() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$host" 2>/dev/null || true); do
        case "$(xdotool getwindowname "$id" 2>/dev/null)" in
        压力机试验系统*) ;;
        *)
            echo "$id"
            return 0
            ;;
        esac
    done
    return 1
}
host_alive() {
    kill -0 "$host" 2>/dev/null || fail "vamodesk ended (exit status $(wait "$host"; echo $?))"
}

# Replaces the text of the edit $1 with $2, typed as an operator types it.
type_into() {
    click "$1"
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 40 "$2"
    sleep 0.3
}

# Chooses entry $1 (0 to 16) of the 试验选择 menu with the keyboard, as an operator would after a click.
choose_method() {
    click vamo_main/test_select
    sleep 0.4
    local keys=()
    for _ in $(seq 0 "$1"); do
        keys+=(Down)
    done
    xdotool key --delay 30 "${keys[@]}" Return
    sleep 0.3
}


# Starts vamodesk ($vamodesk, else the station's) with the options $vamodesk_options, the words "$@" before
# it (environment settings), and logs in as admin.
start_station() {
    # With VAMO_E2E_PRIVATE_SHM=1 the station's shared memory lives in a /dev/shm of its own.
    local private=()
    if [ "${VAMO_E2E_PRIVATE_SHM:-}" = 1 ]; then
        private=("$(dirname "${BASH_SOURCE[0]}")/../support/private_shm.sh")
    fi
    VAMODESK_WIDGET_MAP=$map "${private[@]}" "$@" "${vamodesk:-$station/vamodesk}" "${vamodesk_options[@]}" \
        > "$work/host.log" 2>&1 &
    host=$!
    pids+=($host)
    local login
    login=$(wait_window "登录" 20) || fail "no login dialog"
    log_in "$login"
}

wait_main_window() {
    wait_window "压力机试验系统.*" 15 > /dev/null || fail "no main window"
    for _ in $(seq 1 50); do
        control vamo_main/test_select > /dev/null && return 0
        sleep 0.2
    done
    fail "the main window's controls never appeared in the widget map"
}

# The group files $1* of the station's data folder ($data, else the station folder).
group_files() {
    find "${data:-$station}/output" -maxdepth 1 -name "$1*.mdb" | sort
}
group_value() {
    sqlite3 "$1" "select str from test_set where name = '$2'" 2>/dev/null || true
}
# The group number in the name of group file $1 (SNKY-<number>$28.mdb).
group_number_of() {
    local name
    name=$(basename "$1" .mdb)
    name=${name#*-}
    echo "${name%\$*}"
}
# The kept specimens waiting in the station's output/unassigned/.
kept_files() {
    find "${data:-$station}/output/unassigned" -maxdepth 1 -name '*.mdb' 2>/dev/null | sort
}
# Value $2 of kept specimen file $1.
kept_value() {
    sqlite3 "$1" "select str from specimen where name = '$2'" 2>/dev/null || true
}
# The number of curve points of kept specimen file $1.
kept_points() {
    sqlite3 "$1" "select count(*) from temp" 2>/dev/null || echo 0
}
# Waits up to $1 seconds for a kept specimen; prints its path.
wait_kept() {
    local file
    for _ in $(seq 1 $(($1 * 5))); do
        file=$(kept_files | head -n 1)
        [ -n "$file" ] && echo "$file" && return 0
        host_alive
        sleep 0.2
    done
    return 1
}
# The rows of a group file $1 that must equal between two groups evaluated alike: every specimen's
# results and the evaluation rows (not the group number, the dates or the file names).
group_results() {
    local n
    for n in $(seq 1 "$(group_value "$1" 已试验块数)"); do
        sqlite3 "$1" "select '$n', result_name, str from result$n order by rowid"
    done
    sqlite3 "$1" "select name, str from test_set where name in ('已试验块数','有效力值','有效强度') order by name"
}
# The summary row of group $2 in Normal.mdb of the station, without its group number, date and file.
summary_of() {
    sqlite3 "${data:-$station}/output/Normal.mdb" "select synx,sjpz,qddj,sjgg,speed,numb,mj,xzxs,zhz1,qdz1,zhz2,
        qdz2,zhz3,qdz3,yxlz,yxqd,lq,end_flag from test_result where wbbh = '$1'" 2>/dev/null || true
}
# Whether value $1 lies within 1 % (at least 0.5 kN) of $2.
near() {
    awk -v got="$1" -v want="$2" 'BEGIN { d = got - want; if (d < 0) d = -d; tol = want / 100;
        if (tol < 0.5) tol = 0.5; exit !(got != "" && d <= tol) }'
}

# The peak of specimen $2 of group file $1 (kN, as stored).
peak_of() {
    sqlite3 "$1" "select str from result$2 where result_name = '峰值'" 2>/dev/null || true
}
# Whether specimen $2 of group file $1 broke at $3 kN (within 1 %, at least 0.5 kN).
peak_is() {
    near "$(peak_of "$1" "$2")" "$3"
}
# Waits up to $4 seconds for a group file $1* other than $2 that holds $3 specimens; prints its path.
wait_group_of_specimens() {
    local file
    for _ in $(seq 1 $(($4 * 5))); do
        for file in $(group_files "$1"); do
            [ -n "$2" ] && [ "$file" = "$2" ] && continue
            [ "$(group_value "$file" 已试验块数)" = "$3" ] && echo "$file" && return 0
        done
        host_alive
        sleep 0.2
    done
    return 1
}


# In the open record browser, 查看 then 打  印 with 曲线打印 the selected row, each window shot as
# <artifacts>/$1_view.png and $1_preview.png and closed again.
view_and_print_selected() {
    click print_all_Form/BitBtn_ck
    wait_window "查看" 10 > /dev/null || fail "查看 showed no group"
    import -window root "$artifacts/$1_view.png"
    answer "查看" Escape
    click print_all_Form/CheckBox_qxdy
    click print_all_Form/BitBtn_dy
    wait_window "打印预览" 30 > /dev/null || fail "打  印 showed no print preview"
    sleep 1
    import -window root "$artifacts/$1_preview.png"
    answer "打印预览" Escape
}
