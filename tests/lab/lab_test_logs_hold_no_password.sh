#!/usr/bin/env bash
# The cleanup of the lab tests (CTest fixture lab_passwords): fails when a password that the lab tests of
# this run were issued (each test adds it to LIST, see rememberIssuedPassword) shows in the log of the run,
# Testing/Temporary/LastTest.log.tmp while ctest runs. It names no password, and empties LIST.
#   lab_test_logs_hold_no_password.sh LIST BUILD_DIR
set -euo pipefail
list=$1
temporary=$2/Testing/Temporary
log=$temporary/LastTest.log.tmp
[ -f "$log" ] || log=$temporary/LastTest.log
[ -f "$log" ] || { echo "no log of this run in $temporary (run this through ctest)"; exit 1; }
if [ ! -s "$list" ]; then
    echo "no lab test of this run was issued a password"
    exit 0
fi
issued=0
leaked=0
while IFS= read -r password; do
    [ -n "$password" ] || continue
    issued=$((issued + 1))
    if grep -qF -- "$password" "$log"; then
        leaked=$((leaked + 1))
    fi
done < "$list"
rm -f "$list"
if [ "$leaked" -gt 0 ]; then
    echo "$leaked of the $issued passwords issued to the lab tests of this run show in $log"
    exit 1
fi
echo "none of the $issued passwords issued to the lab tests of this run shows in $log"
