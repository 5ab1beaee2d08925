#!/usr/bin/env bash
# The lab database from end to end: a local PostgreSQL cluster with TLS (scripts/lab-db.sh), its roles set up
# by the lab's administrator (labsync --init, --add-station, --add-reader), this station (north) naming it
# in its settings with labsync beside it as the role north, and a second station folder (south) mirrored
# into it as south. The record browser reads it as the role browser, which only reads.
#   lab_under_xvfb.sh STATION_DIR LOADSIM LABSYNC LAB_DB_SCRIPT ARTIFACT_DIR
# A conccomp group is played with loadsim at north (real vamodesk, plug-in and clicks under an X server);
# within 10 s of the group's end its three specimens and curves must be in the lab database. South's group
# is mirrored beside it. North's record browser then lists both by date from the lab database, shows the
# south group (查看) and prints it with 曲线打印 to the print preview; the report data (print_all.mdb) must
# be south's. North's history is mirrored with its group and nothing is found wrong with it. Run it under an
# X server (CTest runs it with xvfb-run).
set -euo pipefail

station_source=$1
loadsim=$2
labsync=$3
lab_db=$4
artifacts=$5
scenario=lab
mkdir -p "$artifacts"

source "$(dirname "$0")/station_script.sh"
source "$(dirname "$0")/operator_script.sh"
source "$(dirname "$0")/lab_script.sh"
fresh_station "$station_source"

start_lab_server 0

# The lab's administrator issues a role for each station and one for the record browsers.
north_db=$(add_role "$labsync" --db "$connection" --add-station north)
south_db=$(add_role "$labsync" --db "$connection" --add-station south)
reader_db=$(add_role "$labsync" --db "$connection" --add-reader browser)
"$labsync" --station "$station" --db "$north_db" --save-db --save-reader "$reader_db" > "$work/labsync-save.log" 2>&1 ||
    fail "labsync --save-db --save-reader failed"
grep -q "^\[lab\]" "$station/sys_set.ini" || fail "the station's settings do not name the lab database"
grep -q "^reader=.*user=browser" "$station/sys_set.ini" || fail "the station's settings do not name the reader"
grep -q "password" "$station/sys_set.ini" && fail "the station's settings hold a password"
# The lab shows the names its administrator registered, not what a station calls itself.
printf '[peizhi_set]\nsbmc=claims-to-be-south\n' > "$station/shangchuan/pz_set.ini"
"$labsync" --station "$station" > "$work/labsync.log" 2>&1 &
pids+=($!)

# --- the group at north

# Waits up to $2 seconds for control $1 in the widget map (written twice a second).
wait_control() {
    for _ in $(seq 1 $(($2 * 5))); do
        control "$1" > /dev/null && return 0
        sleep 0.2
    done
    fail "no control $1 on the screen"
}

start_loadsim --noise 0 --seed 1 --breaks 30,32,40 --rate 15 --hold 1 --pause 3 --start-delay 2
start_station
wait_main_window

# The group ends when its third specimen is stored.
group=$(wait_group_of_specimens SNKY- "" 3 60) || fail "the group was not played to its end"
ended=$(date +%s%N)
name=$(basename "$group")
mirrored=""
while [ $(( ($(date +%s%N) - ended) / 1000000 )) -le 10000 ]; do
    mirrored=$(lab_sql "select (select count(*) from specimens s where s.group_id = g.id),
                               (select count(*) from curves c where c.group_id = g.id and cardinality(c.press) > 0)
                        from groups g where g.file_name = '$name' and g.deleted_at is null" || true)
    [ "$mirrored" = "3|3" ] && break
    sleep 0.2
done
[ "$mirrored" = "3|3" ] || fail "10 s after the group's end the lab database holds '$mirrored' (specimens|curves) of $name"
echo "mirrored $name $(( ($(date +%s%N) - ended) / 1000000 )) ms after the group's end"
# With the entries of north's history that recorded it, and nothing found wrong.
recorded=$(lab_sql "select count(*) from history_entries where subject = '$name' and kind = 'specimen-stored'")
[ "$recorded" = "3" ] || fail "the lab database holds $recorded specimen-stored entries of $name, not 3"
[ "$(lab_sql "select count(*) from history_findings")" = "0" ] ||
    fail "findings about north: $(lab_sql "select kind, seq, file_name, detail from history_findings")"
answer "组号\+1" Return

# --- south: another station folder, its group (north's file, renumbered and with another first peak)

south=$work/south
mkdir -p "$south/output" "$south/shangchuan"
printf '[peizhi_set]\nsbmc=south\n' > "$south/shangchuan/pz_set.ini"
cp "$group" "$south/output/$name"
sqlite3 "$south/output/$name" "update test_set set str = 'south-1' where name = '试件编号';
    update result1 set str = '99.99' where result_name = '峰值'" || fail "cannot renumber south's group"
"$labsync" --station "$south" --db "$south_db" --once > "$work/labsync-south.log" 2>&1 ||
    fail "labsync of south failed"
[ "$(lab_sql "select count(*) from groups where deleted_at is null")" = "2" ] || fail "south's group is not mirrored"

# --- north's record browser on the lab database

click vamo_main/main_print
wait_window "打 印" 10 > /dev/null || fail "no record browser"
wait_control print_all_Form/ComboBox_source 5
click print_all_Form/ComboBox_source
sleep 0.5
xdotool key Down Return
sleep 0.5
[ "$(control_text print_all_Form/ComboBox_source)" = "实验室数据库" ] ||
    fail "the source is '$(control_text print_all_Form/ComboBox_source)', not the lab database"
click print_all_Form/BitBtn_cx
wait_text print_all_Form/StatusPanel0 20 "查询结束"
grep -q "2 groups of 普通混凝土抗压 listed from the lab database" "$work/host.log" ||
    fail "the browser did not list both stations' groups from the lab database: $(grep -v vamo.run "$work/host.log" | tail -n 5)"
# The second row (same day: north, then south).
read -r x y w h < <(control print_all_Form/StringGrid1) || fail "no result grid"
xdotool mousemove $((x + 60)) $((y + 45)) click 1
sleep 0.3
xdotool key Down
sleep 0.5
import -window root "$artifacts/lab_browser.png"
view_and_print_selected lab
printed=$(sqlite3 "$station/print/print_all.mdb" "select lz from print_all order by ID" | tr '\n' ' ')
[ "${printed%% *}" = "99.99" ] || fail "the report was not south's group: its peaks are $printed"
host_alive
click print_all_Form/BitBtn_tc
# North's history and group, checked on every pass since, are whole.
[ "$(lab_sql "select count(*) from history_findings")" = "0" ] ||
    fail "findings about north: $(lab_sql "select kind, seq, file_name, detail from history_findings")"
echo "lab database end to end: all checks passed"
