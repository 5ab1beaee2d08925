#!/usr/bin/env bash
# The station as a lab's IT installs it: builds the Debian package, checks it with lintian (no errors;
# the warnings are printed), installs it with dpkg (postinst makes /var/lib/vamodesk alone, and run again
# follows no link planted below it), runs the installed programs (vamodesk --version, a
# whole group played by the installed loadsim to the installed vamodesk on /var/lib/vamodesk, then
# vamodesk --report of that group), checks that nothing was written below /usr/lib/vamodesk, removes
# the package and checks that the records stay. Whatever happens, the machine is left as it was: the
# package, the station folder and the group made here are removed at the end.
#   package_under_xvfb.sh SOURCE_DIR BUILD_DIR ARTIFACT_DIR
# Needs root (dpkg); run it under an X server (CTest runs it with xvfb-run). Exit status 77: skipped.
set -euo pipefail

source_dir=$1
build_dir=$2
artifacts=$3
mkdir -p "$artifacts"
scenario=package

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing a package needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' vamodesk 2>/dev/null | grep -q "ok installed"; then
    echo "SKIPPED: vamodesk is installed on this machine; the test would replace it"
    exit 77
fi
if [ -e /var/lib/vamodesk ]; then
    echo "SKIPPED: /var/lib/vamodesk exists; the test would write into a station"
    exit 77
fi
group_existed=0
getent group vamodesk > /dev/null && group_existed=1

source "$(dirname "$0")/station_script.sh"
source "$(dirname "$0")/operator_script.sh"
uninstall() {
    dpkg -r vamodesk > /dev/null 2>&1 || true
    rm -rf /var/lib/vamodesk
    if [ "$group_existed" = 0 ] && getent group vamodesk > /dev/null; then
        groupdel vamodesk || true
    fi
}
trap 'cleanup; uninstall' EXIT

deb=$("$source_dir/scripts/package.sh" --prebuilt "$build_dir" --output "$work/deb") || fail "no package"
echo "package: $(basename "$deb")"

lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
cp "$work/lintian.txt" "$artifacts/lintian.txt"
echo "lintian:"
sed 's/^/  /' "$work/lintian.txt"
! grep -q "^E: " "$work/lintian.txt" || fail "lintian found errors"

dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$work/dpkg.log")"
for file in /usr/bin/vamodesk /usr/bin/loadsim /usr/bin/uplink /usr/bin/labsync /usr/lib/vamodesk/vamodesk \
    /usr/lib/vamodesk/dll/conccomp.so /usr/lib/vamodesk/print/hntky.rav /usr/lib/vamodesk/db/temp_mdb1.mdb \
    /usr/share/applications/vamodesk.desktop /usr/share/icons/hicolor/scalable/apps/vamodesk.svg; do
    [ -e "$file" ] || fail "the package did not install $file"
done
[ "$(stat -c '%U %G %a' /var/lib/vamodesk)" = "root vamodesk 3770" ] \
    || fail "/var/lib/vamodesk is $(stat -c '%U %G %a' /var/lib/vamodesk)"
[ -z "$(ls -A /var/lib/vamodesk)" ] || fail "postinst made more than /var/lib/vamodesk: $(ls -A /var/lib/vamodesk)"

# postinst again (as an upgrade runs it) with links a member planted where subfolders would be, and a
# folder of an earlier version: it follows no link, and the earlier folder gets the station's mode.
mkdir -m 0755 "$work/target-db" "$work/target-output"
ln -s "$work/target-db" /var/lib/vamodesk/db
ln -s "$work/target-output" /var/lib/vamodesk/output
chown -h nobody /var/lib/vamodesk/db
mkdir -m 2775 /var/lib/vamodesk/print
targets_before=$(stat -c '%U %G %a' "$work/target-db" "$work/target-output")
dpkg -i "$deb" > "$work/dpkg-again.log" 2>&1 || fail "dpkg -i over the installed package failed: $(cat "$work/dpkg-again.log")"
[ "$(stat -c '%U %G %a' "$work/target-db" "$work/target-output")" = "$targets_before" ] \
    || fail "postinst followed a planted link: $(stat -c '%n %U %G %a' "$work/target-db" "$work/target-output")"
[ -L /var/lib/vamodesk/db ] && [ -L /var/lib/vamodesk/output ] || fail "postinst replaced a planted link"
[ "$(stat -c '%a' /var/lib/vamodesk/print)" = 2770 ] || fail "an earlier print folder is $(stat -c '%a' /var/lib/vamodesk/print)"
rm /var/lib/vamodesk/db /var/lib/vamodesk/output
program_files=$(folder_manifest /usr/lib/vamodesk)

version=$(vamodesk --version) || fail "vamodesk --version failed"
[[ "$version" =~ ^vamodesk\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "vamodesk --version printed '$version'"
echo "installed: $version"
vamodesk --help | grep -q -- "--station" || fail "vamodesk --help does not name --station"

# A whole group on the installed programs, with the package's station folder.
mkdir -p "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
unset QT_QPA_PLATFORM VAMODESK_STATION VAMODESK_PROGRAM_FOLDER
station=/var/lib/vamodesk
data=/var/lib/vamodesk
vamodesk=/usr/bin/vamodesk
loadsim=/usr/bin/loadsim
# The serial port's folder as the README has the lab make it for a link to the adapter.
install -d -m 2770 -o root -g vamodesk /var/lib/vamodesk/dev
start_loadsim --noise 0 --seed 1 --breaks 30,32,40 --rate 15 --hold 1 --pause 3 --start-delay 2
start_station
wait_main_window
wait_window "组号\+1" 60 > /dev/null || fail "the finished group showed no 组号+1 box"
import -window root "$artifacts/package_group.png" 2> /dev/null || true
answer "组号\+1" Return
group=$(wait_group_of_specimens SNKY- "" 3 10) || fail "no group of three specimens in $data/output"
peak_is "$group" 3 40 || fail "specimen 3 broke at $(peak_of "$group" 3) kN, not 40"
kill -TERM "$host"
for _ in $(seq 1 50); do
    kill -0 "$host" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$host" 2> /dev/null && fail "SIGTERM did not end the installed station"

vamodesk --report "$group" --pdf "$work/report.pdf" --curves > "$work/report.log" 2>&1 \
    || fail "vamodesk --report failed: $(cat "$work/report.log")"
[ "$(head -c 4 "$work/report.pdf")" = "%PDF" ] || fail "vamodesk --report wrote no PDF"
cp "$work/report.pdf" "$artifacts/package_report.pdf"

[ "$(folder_manifest /usr/lib/vamodesk)" = "$program_files" ] \
    || fail "the run wrote below /usr/lib/vamodesk: $(diff <(echo "$program_files") <(folder_manifest /usr/lib/vamodesk) | head)"

dpkg -r vamodesk > "$work/dpkg-r.log" 2>&1 || fail "dpkg -r failed: $(cat "$work/dpkg-r.log")"
[ ! -e /usr/lib/vamodesk/vamodesk ] && [ ! -e /usr/bin/vamodesk ] || fail "dpkg -r left the program"
[ -f "$group" ] || fail "dpkg -r removed the records"
[ -f /var/lib/vamodesk/output/Normal.mdb ] || fail "dpkg -r removed the summary database"
# The folders the station made at its start: the settings and the users kept for their owner.
[ "$(stat -c '%a' /var/lib/vamodesk/db /var/lib/vamodesk/output)" = "$(printf '3770\n2770')" ] \
    || fail "the station made its folders $(stat -c '%n %a' /var/lib/vamodesk/db /var/lib/vamodesk/output)"
[ "$(stat -c '%a' /var/lib/vamodesk/db/sys_set.mdb /var/lib/vamodesk/sys_set.ini)" = "$(printf '640\n640')" ] \
    || fail "the users and settings files are $(stat -c '%n %a' /var/lib/vamodesk/db/sys_set.mdb /var/lib/vamodesk/sys_set.ini)"

echo "the installed package: all checks passed"
