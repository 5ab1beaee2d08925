#!/usr/bin/env bash
# A local PostgreSQL cluster for the lab records, in a folder of its own: the lab database to try the mirror
# and the record browser on, and the one the tests use. It is reached two ways:
#   - its socket in DIR, for the superuser postgres only, without a password (trust; the socket lies in DIR,
#     which only the server's user can enter), for this script, the lab's administrator and the tests;
#   - TCP on 127.0.0.1 (a free port, kept in DIR/port), TLS only, with a certificate of a test CA made here
#     (DIR/tls/ca.crt) and SCRAM passwords for every role: plain TCP connections are rejected.
#   scripts/lab-db.sh start DIR   creates the cluster in DIR when it has none, starts it, creates the lab
#                                 tables' database "lab" and prints the superuser's socket connection
#                                 string as the last line
#   scripts/lab-db.sh tcp DIR     prints the TLS connection string of database "lab" without a user
#                                 (host=127.0.0.1 port=P dbname=lab sslmode=verify-full sslrootcert=...)
#   scripts/lab-db.sh stop DIR    stops it (its files stay; start uses them again)
# As root the server runs as the user postgres, which then owns DIR. Exit status 3: no PostgreSQL server
# binaries (scripts/install-deps.sh installs them).
set -euo pipefail

usage() { echo "usage: $0 start|tcp|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
command=$1
dir=$2

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
    echo "lab-db: no PostgreSQL server binaries under /usr/lib/postgresql/*/bin (scripts/install-deps.sh installs them)" >&2
    exit 3
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    # The server refuses to run as root. The user postgres must reach DIR: it owns DIR, and every folder
    # above DIR must let others pass.
    chown postgres: "$dir"
    as_owner=(runuser -u postgres --)
fi

# A conninfo value in single quotes.
quoted() {
    local value=${1//\\/\\\\}
    echo "'${value//\'/\\\'}'"
}

# The test CA and the server's certificate for 127.0.0.1 and localhost, made once.
make_certificates() {
    local tls=$dir/tls
    [ -f "$tls/server.crt" ] && return 0
    mkdir -p "$tls"
    openssl req -x509 -new -newkey rsa:2048 -nodes -days 3650 -subj "/CN=vamodesk lab test CA" \
        -keyout "$tls/ca.key" -out "$tls/ca.crt" > /dev/null 2>&1
    openssl req -new -newkey rsa:2048 -nodes -subj "/CN=localhost" \
        -keyout "$tls/server.key" -out "$tls/server.csr" > /dev/null 2>&1
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > "$tls/server.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
        -days 3650 -extfile "$tls/server.ext" -out "$tls/server.crt" > /dev/null 2>&1
    rm -f "$tls/server.csr" "$tls/ca.key" "$tls/ca.srl"
    chmod 600 "$tls/server.key"
    chmod 644 "$tls/ca.crt" "$tls/server.crt"
    chmod 755 "$tls"
    [ "$(id -u)" -eq 0 ] && chown -R postgres: "$tls"
    return 0
}

# A port on 127.0.0.1 that nothing listens on now.
free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 40000))
        if ! ss -Hltn "sport = :$port" 2> /dev/null | grep -q .; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

start_server() {
    local port=$1
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k '$dir' -c listen_addresses=127.0.0.1 -p $port -c ssl=on \
            -c ssl_cert_file='$dir/tls/server.crt' -c ssl_key_file='$dir/tls/server.key' \
            -c unix_socket_permissions=0700 ${LAB_DB_SERVER_OPTIONS:-}" start > /dev/null
}

port() { cat "$dir/port"; }

case "$command" in
    start)
        if [ ! -f "$dir/data/PG_VERSION" ]; then
            "${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U postgres -A trust --no-instructions \
                -E UTF8 --locale=C.UTF-8 > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
            # The superuser on the socket only; every other connection over TLS with a password.
            cat > "$dir/data/pg_hba.conf" << 'EOF'
# TYPE    DATABASE  USER      ADDRESS        METHOD
local     all       postgres                 trust
local     all       all                      reject
hostssl   all       all       127.0.0.1/32   scram-sha-256
host      all       all       all            reject
EOF
        fi
        make_certificates
        if ! "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" status > /dev/null 2>&1; then
            # The port it had, if still free; else another (a port taken meanwhile fails the start).
            started=0
            for attempt in 1 2 3 4 5; do
                if [ ! -f "$dir/port" ] || [ "$attempt" -gt 1 ]; then
                    free_port > "$dir/port" || { echo "lab-db: no free port on 127.0.0.1" >&2; exit 1; }
                fi
                if start_server "$(port)"; then
                    started=1
                    break
                fi
            done
            [ "$started" = 1 ] || { tail -n 20 "$dir/server.log" >&2; exit 1; }
        fi
        if ! "${as_owner[@]}" "$bindir/psql" -h "$dir" -p "$(port)" -U postgres -d postgres -Atqc \
                "select 1 from pg_database where datname = 'lab'" | grep -q 1; then
            "${as_owner[@]}" "$bindir/createdb" -h "$dir" -p "$(port)" -U postgres lab
        fi
        echo "host=$(quoted "$dir") port=$(port) dbname=lab user=postgres"
        ;;
    tcp)
        [ -f "$dir/port" ] || { echo "lab-db: no server in $dir" >&2; exit 1; }
        echo "host=127.0.0.1 port=$(port) dbname=lab sslmode=verify-full sslrootcert=$(quoted "$dir/tls/ca.crt")"
        ;;
    stop)
        if [ -f "$dir/data/PG_VERSION" ]; then
            "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop > /dev/null 2>&1 || true
        fi
        ;;
    *) usage ;;
esac
