#!/usr/bin/env bash
# The station as an operator meets it: the vamodesk of the station folder with the real plug-ins, loadsim
# on a pseudo-terminal as COM1, an X server, real mouse clicks and key presses (xdotool) and real modal
# boxes. vamodesk writes where its controls are (VAMODESK_WIDGET_MAP); the script clicks them there.
#   operator_under_xvfb.sh STATION_DIR LOADSIM ARTIFACT_DIR SCENARIO
# Scenarios:
#   methods  every delivered method chosen from the 试验选择 menu in turn, twice, and back, with unloaded
#            plug-ins poisoned: anything Qt kept of an unloaded plug-in faults at once
#   wait     开始, the wait time runs out (" 停止:----"), 停止; the next specimen starts by itself and is stored
#   box      the "组号+1" box of a finished group left open while the next two specimens load and break:
#            nothing enters the plug-in meanwhile, and they are specimens 1 and 2 of the next group, each
#            with its own peak
#   exists   "组号已经存在…" left open 20 s while a specimen loads and breaks: kept with its whole curve
#            and its real peak
#   endgroup 结束一组 after one specimen, 组号+1 answered, two more: one in the ended group, two in the next
#   killed   SIGKILL while a specimen waits under a box; the next start brings it back and says so
#   stop     停止 halfway through a slow loading: exactly one record of it
#   kept     a refused specimen stored later through 未归档试件: the group equals one stored in time
#   startup  under a window manager, uploading on and no upload program: the specimens broken while the
#            start-up box is open are stored; the whole group (300, 320, 400 kN), a method change, and
#            every panel field in view
#   open     specimens broken while the record browser and 高级参数 are open are stored
#   apart    a whole group with the program folder read-only and the station's data in an empty folder
#            given with --station: the records land there, nothing in the program folder changes
#   records  a whole group, then 打印报告: the browser lists it, 查看 and 打  印 with 曲线打印 (the print
#            preview) show it,
#            退出 returns to the station with the plug-in bound again
#   history  two whole groups; the first deleted through the browser with a reason (moved into
#            output/deleted/<date>/, its entry names user and reason); vamodesk --verify: intact; then one
#            peak of the second group edited with sqlite3 and the file's times put back: --verify exits 1
#            naming the file and the specimen
# Run it under an X server (CTest runs it with xvfb-run).
set -euo pipefail

station_source=$1
loadsim=$2
artifacts=$3
scenario=$4
mkdir -p "$artifacts"

source "$(dirname "$0")/station_script.sh"
source "$(dirname "$0")/operator_script.sh"
fresh_station "$station_source"

# --- scenarios

scenario_methods() {
    start_loadsim --noise 0 --seed 1 --breaks 30 --start-delay 3600
    start_station env VAMODESK_POISON_UNLOADED_PLUGINS=1
    wait_main_window
    local delivered=(0 1 4 6 7 8 10 11 12 13 14 15)
    local names=("普通混凝土抗压" "普通混凝土抗折" "" "" "水泥胶砂抗压" "" "普通混凝土弹性模量" "通用试验" "无侧限" ""
        "砌墙砖试抗压" "蒸压加气砌块抗压" "烧结普通砖抗压" "烧结普通砖抗折" "砌墙砖抗折" "水泥净浆抗压")
    for round in 1 2; do
        for entry in "${delivered[@]}"; do
            choose_method "$entry"
            host_alive
            wait_text vamo_main/StatusPanel0 5 " 试验类型:${names[$entry]}"
            control vamo_main/StaticText_modal > /dev/null || fail "no panel for method $entry (round $round)"
        done
    done
    # Back and forth between the two the operators met the crash with, and a method without plug-in.
    for _ in 1 2 3; do
        choose_method 1
        wait_text vamo_main/StatusPanel0 5 " 试验类型:普通混凝土抗折"
        choose_method 4
        wait_text vamo_main/StatusPanel0 5 " 试验类型:水泥胶砂抗压"
        host_alive
    done
    choose_method 2
    answer "功能无效" Return
    answer "功能无效" Return
    choose_method 0
    host_alive
    wait_text vamo_main/StatusPanel0 5 " 试验类型:普通混凝土抗压"
    import -window root "$artifacts/operator_methods.png"
}

scenario_wait() {
    printf '[基本参数]\n运行等待时间=3\n' > "$station/sys_set.ini"
    start_loadsim --noise 0 --seed 1 --breaks 40 --rate 10 --hold 1 --pause 3600 --start-delay 25
    start_station
    wait_main_window
    sleep 1
    click vamo_main/test_start_b
    wait_text vamo_main/StatusPanel1 5 " 系统状态：加载"
    wait_text vamo_main/StatusPanel2 10 " 停止:----"
    click vamo_main/test_stop_b
    wait_text vamo_main/StatusPanel1 5 " 系统状态：停止"
    # The next specimen loads by itself and must be stored.
    local file=""
    for _ in $(seq 1 150); do
        file=$(group_files SNKY- | head -n 1)
        [ -n "$file" ] && [ "$(group_value "$file" 已试验块数)" = "1" ] && break
        sleep 0.3
    done
    [ -n "$file" ] || fail "no group file: the specimen after the abandoned wait was not stored"
    [ "$(group_value "$file" 已试验块数)" = "1" ] || fail "the specimen after the abandoned wait was not completed"
    wait_text vamo_main/StatusPanel1 5 " 系统状态：停止"
    import -window root "$artifacts/operator_wait.png"
}

scenario_box() {
    start_loadsim --noise 0 --seed 1 --breaks 30,32,40,35,45 --rate 15 --hold 1 --pause 3 --start-delay 3
    start_station
    wait_main_window
    wait_window "组号\+1" 60 > /dev/null || fail "the finished group showed no 组号+1 box"
    local first
    first=$(group_files SNKY- | head -n 1)
    [ "$(group_value "$first" 已试验块数)" = "3" ] || fail "the first group does not hold three specimens"
    # The box stays open while the 35 and the 45 kN specimens load and break: the station records both,
    # and nothing enters the plug-in under its box.
    for _ in $(seq 1 110); do
        [ -z "$(window_named "组号已经存在.*")" ] || fail "a start entered the plug-in under the open box"
        host_alive
        sleep 0.2
    done
    import -window root "$artifacts/operator_box_open.png"
    [ -n "$(window_named "组号\+1")" ] || fail "the 组号+1 box went away by itself"
    # Held meanwhile in their journals, with the one whose completion shows the box.
    [ "$(ls "$station/db/pending" | grep -c '\.mdb$')" = 3 ] || fail "the two specimens are not in their journals"
    answer "组号\+1" Return
    # Both are the next group's, each with its own peak; the stored group is untouched.
    local second
    second=$(wait_group_of_specimens SNKY- "$first" 2 30) || fail "the specimens broken under the box were not stored"
    peak_is "$second" 1 35 || fail "specimen 1 of the next group broke at $(peak_of "$second" 1) kN, not 35"
    peak_is "$second" 2 45 || fail "specimen 2 of the next group broke at $(peak_of "$second" 2) kN, not 45"
    [ "$(group_value "$first" 已试验块数)" = "3" ] || fail "the first group was changed"
    [ -z "$(control_text vamo_main/SpecimenNotice)" ] || fail "a specimen was kept: $(control_text vamo_main/SpecimenNotice)"
    [ -z "$(kept_files)" ] || fail "a specimen was kept: $(kept_files)"
}

# A complete group's number typed again: the next specimen's start asks "组号已经存在…", and the box
# stays open for 20 s while that specimen loads and breaks. Answered No, the specimen is kept with the
# curve of its whole loading and its real peak.
scenario_exists() {
    start_loadsim --noise 0 --seed 1 --breaks 30,32,40,50 --rate 4 --hold 1 --pause 6 --start-delay 2
    start_station
    wait_main_window
    wait_window "组号\+1" 90 > /dev/null || fail "the finished group showed no 组号+1 box"
    answer "组号\+1" Return
    local complete
    complete=$(group_files SNKY- | head -n 1)
    type_into vamo_main/Edit_bh "$(group_number_of "$complete")"
    local question
    question=$(wait_window "组号已经存在.*" 20) || fail "the start of the next specimen asked nothing"
    sleep 20
    [ -n "$(window_named "组号已经存在.*")" ] || fail "the question went away by itself"
    import -window root "$artifacts/operator_exists_open.png"
    answer "组号已经存在.*" Escape
    local kept
    kept=$(wait_kept 10) || fail "the specimen loaded under the question was not kept"
    near "$(kept_value "$kept" 最大力)" 50 || fail "the kept specimen's peak is $(kept_value "$kept" 最大力), not 50"
    local points first_force
    points=$(kept_points "$kept")
    # 5 to 50 kN at 4 kN/s: about 11 s of loading, five points a second.
    [ "$points" -ge 50 ] || fail "the kept curve has only $points points: the loading under the box was not recorded"
    first_force=$(sqlite3 "$kept" "select press from temp order by ID limit 1")
    awk -v f="$first_force" 'BEGIN { exit !(f < 10) }' || fail "the kept curve begins at $first_force kN, not at the start"
    [ "$(group_value "$complete" 已试验块数)" = "3" ] || fail "the complete group was changed"
}

# 结束一组 after one specimen and its 组号+1 answered: the ended group keeps its one specimen, evaluated
# once, and the next two go to the next group.
scenario_endgroup() {
    start_loadsim --noise 0 --seed 1 --breaks 30,32,40 --rate 15 --hold 1 --pause 6 --start-delay 2
    start_station
    wait_main_window
    local first
    first=$(wait_group_of_specimens SNKY- "" 1 30) || fail "the first specimen was not stored"
    click vamo_main/end_1
    answer "组号\+1" Return
    local second
    second=$(wait_group_of_specimens SNKY- "$first" 2 40) || fail "the next two specimens are not in the next group"
    peak_is "$second" 1 32 && peak_is "$second" 2 40 || fail "the next group holds $(peak_of "$second" 1), $(peak_of "$second" 2) kN"
    [ "$(group_value "$first" 已试验块数)" = "1" ] || fail "the ended group holds $(group_value "$first" 已试验块数) specimens"
    [ "$(sqlite3 "$first" "select count(*) from test_set where name = '有效力值'")" = 1 ] || fail "the ended group was evaluated twice"
    [ -z "$(kept_files)" ] || fail "a specimen was kept: $(kept_files)"
}

# SIGKILL while a specimen waits under the 组号+1 box: the next start brings it back (stored, or kept with
# the reason) and says so.
scenario_killed() {
    start_loadsim --noise 0 --seed 1 --breaks 30,32,40,35 --rate 15 --hold 1 --pause 3 --start-delay 3
    start_station
    wait_main_window
    wait_window "组号\+1" 60 > /dev/null || fail "the finished group showed no 组号+1 box"
    # Held in its journal beside the 40 kN specimen whose completion shows the box.
    local journal="" candidate
    for _ in $(seq 1 100); do
        for candidate in $(find "$station/db/pending" -name '*.mdb' 2>/dev/null); do
            if [ "$(kept_value "$candidate" 状态)" = "已断裂" ] && near "$(kept_value "$candidate" 最大力)" 35; then
                journal=$candidate
            fi
        done
        [ -n "$journal" ] && break
        sleep 0.2
    done
    [ -n "$journal" ] || fail "the specimen broken under the box is not in its journal"
    kill -KILL "$host"
    wait "$host" 2>/dev/null || true
    start_station
    wait_main_window
    wait_text vamo_main/KeptSpecimens 10 "未归档试件: 1"
    wait_text_containing vamo_main/SpecimenNotice 5 上次结束时
    local notice
    notice=$(control_text vamo_main/SpecimenNotice)
    # The 40 kN specimen was in its group already (found there, not stored twice); the 35 kN one was meant
    # for that complete group: kept.
    case "$notice" in
    *"上次结束时留下的试样: 1 个已存入试验记录, 1 个另存为未归档试件"*) ;;
    *) fail "the start said: $notice" ;;
    esac
    local kept
    kept=$(wait_kept 5) || fail "no kept specimen"
    near "$(kept_value "$kept" 最大力)" 35 || fail "the kept specimen broke at $(kept_value "$kept" 最大力) kN, not 35"
    [ -z "$(find "$station/db/pending" -name '*.mdb')" ] || fail "a journal was left"
    [ "$(group_value "$(group_files SNKY- | head -n 1)" 已试验块数)" = "3" ] || fail "the complete group was changed"
    import -window root "$artifacts/operator_killed.png"
}

# 停止 halfway through a slow loading: the specimen is kept exactly once, the loading that goes on is not
# recorded again, and nothing of it is in a group.
scenario_stop() {
    start_loadsim --noise 0 --seed 1 --breaks 40 --rate 2 --hold 1 --pause 3600 --start-delay 2
    start_station
    wait_main_window
    wait_text vamo_main/StatusPanel1 20 " 系统状态：加载"
    sleep 7 # about 20 kN
    click vamo_main/test_stop_b
    local kept
    kept=$(wait_kept 10) || fail "the stopped specimen was not kept"
    wait_text_containing vamo_main/SpecimenNotice 5 已停止
    # The loading goes on to its break (about 10 s more) and past it.
    sleep 14
    [ "$(kept_files | wc -l)" = 1 ] || fail "the specimen was kept $(kept_files | wc -l) times"
    for file in $(group_files SNKY-); do
        [ "$(group_value "$file" 已试验块数)" = "0" ] || fail "the stopped loading was stored in $file"
    done
    [ -z "$(find "$station/db/pending" -name '*.mdb')" ] || fail "the loading was recorded again"
    local peak
    peak=$(kept_value "$kept" 最大力)
    awk -v p="$peak" 'BEGIN { exit !(p > 12 && p < 30) }' || fail "the stopped specimen's peak is $peak kN"
}

# A specimen kept because its start was refused, stored later through 未归档试件 into a group that took
# the others in time: the group file, its evaluation and its summary row equal those of a group whose
# specimens were all stored in time.
scenario_kept() {
    printf '[系统参数1]\n数据上传=1\n' > "$station/sys_set.ini"
    start_loadsim --noise 0 --seed 1 --breaks 32,40,30,30,32,40 --rate 15 --hold 1 --pause 6 --start-delay 4
    start_station
    # No upload program: its message (no caption, over the main window) is answered first.
    wait_window "压力机试验系统.*" 20 > /dev/null || fail "the main window is not shown at start-up"
    local box=""
    for _ in $(seq 1 100); do
        box=$(other_window_of_host) && break
        sleep 0.2
    done
    [ -n "$box" ] || fail "no message about the missing upload program"
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    xdotool key Return
    wait_main_window
    wait_window "组号\+1" 60 > /dev/null || fail "the first group showed no 组号+1 box"
    answer "组号\+1" Return
    local in_time next
    in_time=$(group_files SNKY- | head -n 1)
    next=$(control_text vamo_main/Edit_bh)
    # The fourth specimen is started on the complete group and refused: kept.
    type_into vamo_main/Edit_bh "$(group_number_of "$in_time")"
    wait_window "组号已经存在.*" 20 > /dev/null || fail "the fourth specimen's start asked nothing"
    answer "组号已经存在.*" Escape
    type_into vamo_main/Edit_bh "$next"
    local kept
    kept=$(wait_kept 20) || fail "the refused specimen was not kept"
    local later
    later=$(wait_group_of_specimens SNKY- "$in_time" 2 40) || fail "the last two specimens were not stored"
    # 未归档试件 from the status bar: stored into the group of the other two.
    click vamo_main/KeptSpecimens
    wait_window "未归档试件" 10 > /dev/null || fail "no window of the kept specimens"
    sleep 1
    import -window root "$artifacts/operator_kept_window.png"
    type_into KeptSpecimensForm/Edit_group "$next"
    click KeptSpecimensForm/Button_store
    answer "组号\+1" Return
    answer "存入试验记录" Return
    answer "未归档试件" Escape
    [ "$(group_value "$later" 已试验块数)" = "3" ] || fail "the kept specimen did not complete the group"
    [ "$(group_results "$later")" = "$(group_results "$in_time")" ] ||
        fail "the groups differ: $(diff <(group_results "$in_time") <(group_results "$later"))"
    local summary_in_time summary_later
    summary_in_time=$(summary_of "$(group_number_of "$in_time")")
    summary_later=$(summary_of "$next")
    [ -n "$summary_later" ] && [ "$summary_later" = "$summary_in_time" ] ||
        fail "the summary rows differ: '$summary_in_time' and '$summary_later'"
    [ "$(sqlite3 "${data:-$station}/output/Normal.mdb" "select count(*) from test_result")" = 2 ] || fail "not one summary row per group"
    [ -z "$(kept_files)" ] || fail "the stored specimen is still waiting"
    [ -n "$(find "$station/output/unassigned/done" -name '*.mdb')" ] || fail "the stored specimen's file is gone"
    # The history: the specimen kept with its reason, later stored into the group's file.
    [ "$(sqlite3 "$station/output/history.mdb" "select count(*) from history where kind = 'specimen-kept'")" = 1 ] ||
        fail "the kept specimen has no entry specimen-kept"
    [ "$(sqlite3 "$station/output/history.mdb" "select subject from history where kind = 'kept-specimen-stored'")" = \
        "$(basename "$later")" ] || fail "the stored kept specimen's entry does not name $(basename "$later")"
}

scenario_startup() {
    openbox > "$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 1
    printf '[系统参数1]\n数据上传=1\n' > "$station/sys_set.ini"
    start_loadsim --noise 0 --seed 1 --breaks 300,320,400 --rate 100 --hold 1 --pause 6 --start-delay 2 --repeat
    start_station
    # The upload program is missing: its message box has no caption (the window manager shows the
    # program's name). The window is already up behind it.
    wait_window "压力机试验系统.*" 20 > /dev/null || fail "the main window is not shown at start-up"
    local box=""
    for _ in $(seq 1 100); do
        box=$(other_window_of_host) && break
        sleep 0.2
    done
    [ -n "$box" ] || fail "no message about the missing upload program"
    # The operator leaves the box open while the first two cubes load and break: both are stored.
    local first
    first=$(wait_group_of_specimens SNKY- "" 2 45) || fail "the specimens broken under the start-up box were not stored"
    [ "$(other_window_of_host)" = "$box" ] || fail "the start-up box went away by itself"
    import -window root "$artifacts/operator_startup_box.png"
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    xdotool key Return
    wait_main_window
    # The window fills the screen and every field of the panel is in view above 开始.
    local x y w h
    read -r x y w h < <(control vamo_main/Panel1) || fail "no Panel1"
    local gx gy gw gh sx sy sw sh
    read -r gx gy gw gh < <(control vamo_main/GroupBox1) || fail "no parameter group"
    read -r sx sy sw sh < <(control vamo_main/test_start_b) || fail "no 开始"
    [ $((gy + gh)) -le $((y + h)) ] || fail "the parameter group ends at $((gy + gh)), below its area ($((y + h)))"
    [ $((gy + gh)) -le "$sy" ] || fail "the parameter group ends at $((gy + gh)), under 开始 at $sy"
    [ "$h" -gt 600 ] || fail "the panel area is only $h pixels high: the window is not maximized"
    # The group completes with its box: 300, 320 and 400 kN, in order.
    wait_window "组号\+1" 60 > /dev/null || fail "the finished group showed no 组号+1 box"
    peak_is "$first" 1 300 && peak_is "$first" 2 320 && peak_is "$first" 3 400 ||
        fail "the first group holds $(peak_of "$first" 1), $(peak_of "$first" 2), $(peak_of "$first" 3) kN"
    answer "组号\+1" Return
    host_alive
    choose_method 1
    wait_text vamo_main/StatusPanel0 5 " 试验类型:普通混凝土抗折"
    control vamo_main/StaticText_modal > /dev/null || fail "no panel after the method change"
    import -window root "$artifacts/operator_startup.png"
}

# Specimens broken while the record browser and then 高级参数 are open are stored once the browser closes
# (it holds the plug-in) or at once (高级参数 does not).
scenario_open() {
    start_loadsim --noise 0 --seed 1 --breaks 30,32,40 --rate 15 --hold 1 --pause 8 --start-delay 2
    start_station
    wait_main_window
    local first
    first=$(wait_group_of_specimens SNKY- "" 1 30) || fail "the first specimen was not stored"
    click vamo_main/main_print
    wait_window "打 印" 10 > /dev/null || fail "no record browser"
    # The 32 kN specimen loads and breaks under the browser.
    wait_text vamo_main/StatusPanel2 20 " 运行:----"
    wait_text vamo_main/StatusPanel2 20 " 停止:----"
    import -window root "$artifacts/operator_open_browser.png"
    [ -n "$(window_named "打 印")" ] || fail "the browser went away by itself"
    [ "$(group_value "$first" 已试验块数)" = "1" ] || fail "a specimen entered the plug-in under the browser"
    click print_all_Form/BitBtn_tc
    [ "$(wait_group_of_specimens SNKY- "" 2 20)" = "$first" ] ||
        fail "the specimen broken under the browser was not stored (notice: $(control_text vamo_main/SpecimenNotice))"
    peak_is "$first" 2 32 || fail "specimen 2 broke at $(peak_of "$first" 2) kN, not 32"
    # 高级参数 open while the 40 kN specimen loads and breaks.
    local main
    main=$(window_named "压力机试验系统.*")
    xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
    xdotool key alt+s
    sleep 0.4
    xdotool key Return
    wait_window "参数设置" 10 > /dev/null || fail "no 高级参数 dialog"
    [ "$(wait_group_of_specimens SNKY- "" 3 30)" = "$first" ] ||
        fail "the specimen broken under 高级参数 was not stored (notice: $(control_text vamo_main/SpecimenNotice))"
    peak_is "$first" 3 40 || fail "specimen 3 broke at $(peak_of "$first" 3) kN, not 40"
    [ -n "$(window_named "参数设置")" ] || fail "the 高级参数 dialog went away by itself"
    import -window root "$artifacts/operator_open_parameters.png"
    answer "组号\+1" Return
    answer "参数设置" Escape
    [ -z "$(control_text vamo_main/SpecimenNotice)" ] || fail "a specimen was kept: $(control_text vamo_main/SpecimenNotice)"
}

scenario_apart() {
    data=$work/data
    mkdir -p "$data/dev"
    vamodesk_options=(--station "$data")
    chmod -R a-w "$station"
    local program_files
    program_files=$(folder_manifest "$station")
    start_loadsim --noise 0 --seed 1 --breaks 30,32,40 --rate 15 --hold 1 --pause 3 --start-delay 2
    start_station
    wait_main_window
    wait_window "组号\+1" 60 > /dev/null || fail "the finished group showed no 组号+1 box"
    answer "组号\+1" Return
    local group
    group=$(wait_group_of_specimens SNKY- "" 3 10) || fail "no group of three specimens in $data/output"
    peak_is "$group" 3 40 || fail "specimen 3 broke at $(peak_of "$group" 3) kN, not 40"
    for file in sys_set.ini db/sys_set.mdb db/temp_mdb1.mdb db/temp_normal1.mdb output/Normal.mdb; do
        [ -f "$data/$file" ] || fail "the station folder has no $file"
    done
    host_alive
    kill -TERM "$host"
    for _ in $(seq 1 50); do
        kill -0 "$host" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "^End_Flag=0" "$data/shangchuan/pz_set.ini" || fail "End_Flag is not 0 in the station folder"
    [ "$(folder_manifest "$station")" = "$program_files" ] \
        || fail "the program folder changed: $(diff <(echo "$program_files") <(folder_manifest "$station") | head)"
}

scenario_records() {
    start_loadsim --noise 0 --seed 1 --breaks 30,32,40 --rate 15 --hold 1 --pause 3 --start-delay 2
    start_station
    wait_main_window
    wait_window "组号\+1" 60 > /dev/null || fail "the finished group showed no 组号+1 box"
    answer "组号\+1" Return
    # 打印报告: the plug-in is unloaded and bound again, the browser opens while the state reads 打印.
    click vamo_main/main_print
    wait_window "打 印" 10 > /dev/null || fail "no record browser"
    wait_text vamo_main/StatusPanel1 5 " 系统状态：打印"
    click print_all_Form/BitBtn_cx
    wait_text print_all_Form/StatusPanel0 20 "查询结束"
    # The first listed group: the row under the grid's header.
    local x y w h
    read -r x y w h < <(control print_all_Form/StringGrid1) || fail "no result grid"
    xdotool mousemove $((x + 60)) $((y + 45)) click 1
    sleep 0.5
    import -window root "$artifacts/operator_records_browser.png"
    view_and_print_selected operator_records
    host_alive
    click print_all_Form/BitBtn_tc
    wait_text vamo_main/StatusPanel1 10 " 系统状态：停止"
    [ -z "$(window_named "打 印")" ] || fail "the browser stayed open after 退出"
    control vamo_main/StaticText_modal > /dev/null || fail "no panel after the browser closed"
    choose_method 1
    wait_text vamo_main/StatusPanel0 5 " 试验类型:普通混凝土抗折"
}

scenario_history() {
    start_loadsim --noise 0 --seed 1 --breaks 30,32,40,35,45,50 --rate 15 --hold 1 --pause 3 --start-delay 2
    start_station
    wait_main_window
    wait_window "组号\+1" 60 > /dev/null || fail "the first group showed no 组号+1 box"
    answer "组号\+1" Return
    local first second
    first=$(wait_group_of_specimens SNKY- "" 3 10) || fail "the first group is not whole"
    wait_window "组号\+1" 60 > /dev/null || fail "the second group showed no 组号+1 box"
    answer "组号\+1" Return
    second=$(wait_group_of_specimens SNKY- "$first" 3 10) || fail "the second group is not whole"

    # The browser lists both (today's groups); the first row is deleted with a reason.
    click vamo_main/main_print
    wait_window "打 印" 10 > /dev/null || fail "no record browser"
    wait_text vamo_main/StatusPanel1 5 " 系统状态：打印"
    click print_all_Form/BitBtn_cx
    wait_text print_all_Form/StatusPanel0 20 "查询结束"
    local x y w h
    read -r x y w h < <(control print_all_Form/StringGrid1) || fail "no result grid"
    xdotool mousemove $((x + 60)) $((y + 45)) click 1
    sleep 0.5
    click print_all_Form/BitBtn_sc
    local question
    question=$(wait_window "删除数据记录" 10) || fail "the delete asked for no reason"
    xdotool windowactivate --sync "$question" 2>/dev/null || xdotool windowfocus --sync "$question"
    xdotool type --delay 40 "wrong group number"
    import -window root "$artifacts/operator_history_reason.png"
    xdotool key Return
    # Whichever of the two the first row listed: it is gone, the other is there.
    for _ in $(seq 1 50); do
        [ -e "$first" ] && [ -e "$second" ] || break
        sleep 0.2
    done
    if [ ! -e "$second" ]; then
        local swap=$first
        first=$second
        second=$swap
    fi
    [ ! -e "$first" ] && [ -e "$second" ] || fail "not one of the two groups was deleted"
    local deleted
    deleted=$(find "$station/output/deleted" -name "$(basename "$first")" 2>/dev/null | head -n 1)
    [ -n "$deleted" ] || fail "the deleted group is not in output/deleted"
    [ "$(basename "$(dirname "$deleted")")" = "$(date +%Y-%m-%d)" ] || fail "deleted into $deleted, not today's folder"
    local entry
    entry=$(sqlite3 "$station/output/history.mdb" \
        "select user || '|' || detail from history where kind = 'group-deleted' and subject = '$(basename "$first")'")
    case "$entry" in
    'admin|{"reason":"wrong group number",'*) ;;
    *) fail "the deletion's entry is '$entry'" ;;
    esac
    click print_all_Form/BitBtn_tc
    wait_text vamo_main/StatusPanel1 10 " 系统状态：停止"
    host_alive
    kill -TERM "$host"
    wait "$host" 2>/dev/null || true

    local out status=0
    out=$(timeout 120 "${vamodesk:-$station/vamodesk}" --verify --station "$station" 2>&1) || status=$?
    echo "$out" > "$work/verify_intact.log"
    [ "$status" = 0 ] || fail "--verify after the deletion exited $status: $out"
    case "$(echo "$out" | tail -n 1)" in
    *": intact") ;;
    *) fail "--verify after the deletion ended with: $out" ;;
    esac

    # Specimen 2 of the second group edited with another program; its times put back.
    touch -r "$second" "$work/times"
    sqlite3 "$second" "update result2 set str = '99.99' where result_name = '峰值'"
    touch -r "$work/times" "$second"
    status=0
    out=$(timeout 120 "${vamodesk:-$station/vamodesk}" --verify --station "$station" 2>&1) || status=$?
    echo "$out" > "$work/verify_changed.log"
    [ "$status" = 1 ] || fail "--verify after the edit exited $status: $out"
    echo "$out" | grep -F "$(basename "$second")" | grep -q "specimen 2" ||
        fail "--verify did not name $(basename "$second") and its specimen 2: $out"
    echo "$out" | grep -F "$(basename "$first")" && fail "--verify named the deleted group: $out"
    true
}

case "$scenario" in
methods | wait | box | exists | endgroup | killed | stop | kept | startup | open | apart | records | history)
    "scenario_$scenario" ;;
*) fail "unknown scenario $scenario" ;;
esac
case "$scenario" in apart | history) ;; *) host_alive ;; esac
echo "operator under X, $scenario: all checks passed"
