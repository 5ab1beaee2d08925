#!/usr/bin/env bash
# The lab page from end to end, with every real part: a local PostgreSQL cluster, this station (north)
# playing a conccomp group with loadsim (real vamodesk, plug-in and clicks under an X server), labsync
# mirroring it, labweb serving the lab database, and Debian's Chromium, headless, as the person at the page.
#   labweb_under_xvfb.sh STATION_DIR LOADSIM LABSYNC LABWEB LAB_DB_SCRIPT ARTIFACT_DIR
# Checks: without a session nothing but the log-on is served; after log-on the page of the stations,
# opened before the group ends and never reloaded, shows north online with the group's three specimens
# within 10 s of the group's end; the records page finds the group by number and by date; the group's page
# draws three curves; the CSV export equals the lab database's rows; bad parameters get 400 with the
# reason. Screenshots of the three pages (labweb-*.png) go to ARTIFACT_DIR. Exit status 77: skipped.
set -euo pipefail

station_source=$1
loadsim=$2
labsync=$3
labweb=$4
lab_db=$5
artifacts=$6
scenario=labweb
mkdir -p "$artifacts"

if ! command -v chromium > /dev/null || ! command -v python3 > /dev/null; then
    echo "SKIPPED: no chromium or python3 (scripts/install-deps.sh installs them)"
    exit 77
fi

source "$(dirname "$0")/station_script.sh"
source "$(dirname "$0")/operator_script.sh"
source "$(dirname "$0")/lab_script.sh"
fresh_station "$station_source"
browser="$(dirname "$0")/labweb_browser.py"

start_lab_server 77

# The lab's administrator issues north's role and the page's.
north_db=$(add_role "$labsync" --db "$connection" --add-station north)
page_db=$(add_role "$labweb" --db "$connection" --add-role labpage)
printf '[peizhi_set]\nsbmc=north\ndwmc=检测中心\nsbbh=YJ-01\n' > "$station/shangchuan/pz_set.ini"
"$labsync" --station "$station" --db "$north_db" > "$work/labsync.log" 2>&1 &
pids+=($!)

# A user of the page, added by the administrator; the password never appears on a command line or in a
# log.
user=质检员
head -c 18 /dev/urandom | base64 | tr -d "\n" > "$work/password"
if [ -n "${VAMO_LAB_PASSWORD_LIST:-}" ]; then
    cat "$work/password" >> "$VAMO_LAB_PASSWORD_LIST"
    echo >> "$VAMO_LAB_PASSWORD_LIST"
fi
"$labweb" --db "$connection" --add-user "$user" < "$work/password" > "$work/labweb-user.log" 2>&1 ||
    fail "labweb --add-user failed"
# The page reads with its own role, over TLS.
"$labweb" --db "$page_db" --listen 127.0.0.1:0 > "$work/labweb.out" 2> "$work/labweb.log" &
pids+=($!)
base=""
for _ in $(seq 1 50); do
    base=$(sed -n 's|^labweb: serving \(http://[^ ]*\)/$|\1|p' "$work/labweb.out")
    [ -n "$base" ] && break
    sleep 0.1
done
[ -n "$base" ] || fail "labweb did not start serving"

# --- without a session
status_of() {
    curl -s -o "$work/answer" -w '%{http_code}' "$@"
}
[ "$(status_of "$base/stations")" = 303 ] || fail "/stations without a session was not sent to the log-on"
[ "$(status_of "$base/records.csv")" = 401 ] || fail "/records.csv without a session was not refused"
[ "$(status_of "$base/groups/1.json")" = 401 ] || fail "/groups/1.json without a session was not refused"

# --- the group at north, watched on the page of the stations from before it ends
start_loadsim --noise 0 --seed 1 --breaks 30,32,40 --rate 15 --hold 1 --pause 3 --start-delay 2
start_station
wait_main_window
python3 "$browser" watch "$base" "$user" "$work/password" north 3 120 > "$work/watch.out" 2> "$work/watch.log" &
watcher=$!
pids+=($watcher)

group=$(wait_group_of_specimens SNKY- "" 3 60) || fail "the group was not played to its end"
ended=$(date +%s%3N)
wait "$watcher" || fail "the page of the stations: $(cat "$work/watch.log")"
seen=$(sed -n 's/^seen \([0-9]*\) .*/\1/p' "$work/watch.out")
[ -n "$seen" ] || fail "the page of the stations never showed the group: $(cat "$work/watch.out" "$work/watch.log")"
delay=$((seen - ended))
[ "$delay" -le 10000 ] || fail "the page of the stations showed the group $delay ms after its end"
echo "the page of the stations showed north's three specimens $delay ms after the group's end, without a reload"
answer "组号\+1" Return

name=$(basename "$group")
read -r group_id number date < <(lab_sql "select id, group_number, test_date from groups where file_name = '$name'" |
    tr '|' ' ')
[ -n "${group_id:-}" ] || fail "the lab database holds no group $name"

# --- the records, the group and the screenshots in the browser
python3 "$browser" pages "$base" "$user" "$work/password" "$number" "$date" "$group_id" "$artifacts" \
    > "$work/pages.out" 2> "$work/pages.log" || fail "the pages in the browser: $(cat "$work/pages.log")"
cat "$work/pages.out"

# --- the exports and the refusals, with a session of curl's own
curl -s -c "$work/cookies" -o /dev/null --data-urlencode "name=$user" --data-urlencode "password@$work/password" \
    "$base/login"
grep -q labweb_session "$work/cookies" || fail "curl could not log on"
get() {
    curl -s -b "$work/cookies" -o "$work/answer" -w '%{http_code}' "$base$1"
}
method=普通混凝土抗压
[ "$(get "/records.csv?from=$date&to=$date&method=$method")" = 200 ] || fail "the CSV export failed"
expected=$(lab_sql "select coalesce(nullif(s.machine_name, ''), nullif(s.machine_number, ''), s.station_key), g.method,
        v[array_position(n, '试件编号')], v[array_position(n, '试件龄期')], v[array_position(n, '强度等级')],
        v[array_position(n, '已试验块数')], v[array_position(n, '有效力值')], v[array_position(n, '有效强度')],
        to_char(g.test_date, 'YYYY-MM-DD'),
        case when '无效' in (v[array_position(n, '有效力值')], v[array_position(n, '有效强度')]) then '无效' else '' end,
        g.file_name, g.id
    from groups g join stations s on s.id = g.station_id,
         lateral (select g.test_set_names as n, g.test_set_values as v) t
    where g.deleted_at is null and g.test_date = '$date' and g.method = '$method' order by g.test_date desc, g.id desc" |
    awk -F'|' '{ line = ""; for (i = 1; i <= NF; i++) { gsub(/"/, "\"\"", $i); line = line (i > 1 ? "," : "") "\"" $i "\"" }
                 print line }')
actual=$(tail -c +4 "$work/answer" | tr -d '\r' | tail -n +2)
[ "$(head -c 3 "$work/answer" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "the CSV has no byte-order mark"
[ -n "$expected" ] && [ "$actual" = "$expected" ] ||
    fail "the CSV export differs from the lab database: $(diff <(echo "$expected") <(echo "$actual") | head)"
[ "$(get "/groups/$group_id.json")" = 200 ] && grep -q "\"number\":\"$number\"" "$work/answer" ||
    fail "the group's JSON does not name it"
for bad in "/records?size=0|size must be a whole number" "/records.json?from=2024-02-30|from must be a date" \
    "/groups/abc|a group is named by"; do
    path=${bad%%|*}
    reason=${bad#*|}
    [ "$(get "$path")" = 400 ] || fail "$path was not refused with 400"
    grep -q "$reason" "$work/answer" || fail "$path was refused without the reason '$reason': $(head -c 300 "$work/answer")"
done
# A search for quotes, % and a slash in a very long text lists nothing (the header alone).
[ "$(get "/records.csv?number=%27%25%2F$(printf '9%.0s' $(seq 1 2000))")" = 200 ] ||
    fail "a very long search was not answered"
[ "$(tr -d '\r' < "$work/answer" | wc -l)" = 1 ] || fail "a very long search listed groups"
if grep -q -F -f "$work/password" "$work"/*.log "$work"/*.out 2> /dev/null; then
    fail "a log holds the page user's password"
fi
[ "$(lab_sql "select count(*) from pg_stat_activity a join pg_stat_ssl t on t.pid = a.pid
             where a.usename = 'labpage' and a.application_name = 'labweb' and t.ssl")" != 0 ] ||
    fail "labweb does not read the lab database as its role labpage over TLS"
host_alive
echo "the lab page end to end: all checks passed"
