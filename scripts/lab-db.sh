#!/usr/bin/env bash
# A local PostgreSQL cluster for the lab records, in a folder of its own, reached on a socket in that folder
# (no TCP port): the lab database to try the mirror and the record browser on, and the one the tests use.
#   scripts/lab-db.sh start DIR   creates the cluster in DIR when it has none, starts it, creates the lab
#                                 tables' database "lab" and prints its connection string as the last line
#   scripts/lab-db.sh stop DIR    stops it (its files stay; start uses them again)
# As root the server runs as the user postgres, which then owns DIR. Exit status 3: no PostgreSQL server
# binaries (scripts/install-deps.sh installs them).
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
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

case "$command" in
    start)
        if [ ! -f "$dir/data/PG_VERSION" ]; then
            "${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
                > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
        fi
        if ! "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" status > /dev/null 2>&1; then
            "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
                -o "-k '$dir' -c listen_addresses='' ${LAB_DB_SERVER_OPTIONS:-}" start > /dev/null \
                || { tail -n 20 "$dir/server.log" >&2; exit 1; }
        fi
        if ! "${as_owner[@]}" "$bindir/psql" -h "$dir" -U postgres -d postgres -Atqc \
                "select 1 from pg_database where datname = 'lab'" | grep -q 1; then
            "${as_owner[@]}" "$bindir/createdb" -h "$dir" -U postgres lab
        fi
        quoted=${dir//\\/\\\\}
        quoted=${quoted//\'/\\\'}
        echo "host='$quoted' dbname=lab user=postgres"
        ;;
    stop)
        if [ -f "$dir/data/PG_VERSION" ]; then
            "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop > /dev/null 2>&1 || true
        fi
        ;;
    *) usage ;;
esac
