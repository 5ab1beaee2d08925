# Sourced after station_script.sh by the scripts that run a station with a lab database: a local PostgreSQL
# server with TLS ($lab_db: scripts/lab-db.sh), its tables and roles made by the lab's administrator
# ($labsync --init), queries on it and the roles' connections.

# Starts the server in a folder of its own (it runs as postgres when root, so the folder lies outside the
# private work folder) and sets `connection` (the administrator's, on the server's socket) and `tls` (the
# roles' over TCP, verified with the test CA). Without PostgreSQL's binaries the script ends with exit
# status $1 (its CTest skip code).
start_lab_server() {
    lab_dir=$(mktemp -d /tmp/vamo-e2e-lab-XXXXXX)
    chmod 755 "$lab_dir"
    trap 'cleanup; stop_lab' EXIT
    local status
    set +e
    connection=$("$lab_db" start "$lab_dir" 2> "$work/lab-db.log" | tail -n 1)
    status=$?
    set -e
    if [ "$status" -eq 3 ]; then
        echo "SKIPPED: no PostgreSQL server binaries (scripts/install-deps.sh installs postgresql)"
        exit "$1"
    fi
    [ -n "$connection" ] || fail "the lab database did not start"
    psql_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)/psql
    "$labsync" --db "$connection" --init > "$work/labsync-init.log" 2>&1 || fail "labsync --init failed"
    tls=$("$lab_db" tcp "$lab_dir")
}

stop_lab() {
    "$lab_db" stop "$lab_dir" > /dev/null 2>&1 || true
    rm -rf "$lab_dir"
}

# Runs one query on the lab database; prints the unaligned result.
lab_sql() {
    "$psql_bin" -d "$connection" -Atqc "$1" 2>> "$work/psql.log"
}

# Runs the command that issues a role (its last argument the role's name) and prints the role's connection
# string. The password goes from the command's output into a passfile of its own (mode 0600) and nowhere
# else; the tests' list of issued passwords gets it (VAMO_LAB_PASSWORD_LIST).
add_role() {
    local name=${*: -1} output line
    output=$("$@" 2> "$work/add-$name.log") || fail "$* failed"
    line=$(grep -o "[*]:[*]:lab:$name:[A-Za-z0-9]*" <<< "$output") || fail "$* printed no passfile line"
    (umask 077 && echo "$line" > "$work/$name.pgpass")
    if [ -n "${VAMO_LAB_PASSWORD_LIST:-}" ]; then
        echo "${line##*:}" >> "$VAMO_LAB_PASSWORD_LIST"
    fi
    echo "$tls user=$name passfile='$work/$name.pgpass'"
}
