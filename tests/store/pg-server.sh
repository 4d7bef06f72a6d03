#!/usr/bin/env bash
# Starts or stops the private PostgreSQL server of a test run.
#   pg-server.sh start <info-file>   initdb in a new temporary folder, listen only
#                                    on a Unix socket there, write the connection
#                                    string to <info-file>
#   pg-server.sh stop <info-file>    stop that server and remove its folder
#   pg-server.sh pause|resume <info-file>
#                                    stop that server and start it again, its
#                                    folder kept (a server gone while in use)
# Without the PostgreSQL server programs the info file says "missing", and the
# tests that need the server skip with that message.
set -euo pipefail
action=$1
info=$2

find_bindir() {
  if [ -n "${PG_BINDIR:-}" ] && [ -x "$PG_BINDIR/initdb" ]; then echo "$PG_BINDIR"; return; fi
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -n "$dir" ] && [ -x "$dir/initdb" ]; then echo "$dir"; return; fi
  if command -v initdb >/dev/null 2>&1; then dirname "$(command -v initdb)"; return; fi
}

# The server refuses to run as root: then it runs as the postgres user.
as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Only a Unix socket in the server's folder; speed over durability.
server_options() {
  echo "-c listen_addresses='' -k $1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=50"
}

case "$action" in
start)
  bindir=$(find_bindir)
  if [ -z "$bindir" ]; then
    echo "missing: the PostgreSQL server programs (initdb, pg_ctl) are not installed" >"$info"
    exit 0
  fi
  # A short path: a Unix socket's name must stay under about 100 bytes.
  dir=$(mktemp -d /tmp/member-register-pg.XXXXXX)
  chmod 700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  as_server_user "$bindir/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 -A trust >"$dir/initdb.log"
  # One role must give a password, so that wrong credentials can be shown.
  cat >"$dir/data/pg_hba.conf" <<'HBA'
local all desk_with_password scram-sha-256
local all all trust
HBA
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir/data/pg_hba.conf"
  as_server_user "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -s -o "$(server_options "$dir")" start
  psql=("$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U postgres -d postgres)
  "${psql[@]}" -c "CREATE DATABASE register_tests" \
               -c "CREATE ROLE desk_with_password LOGIN PASSWORD 'right password'"
  { echo "host=$dir dbname=register_tests user=postgres"; echo "$dir"; echo "$bindir"; } >"$info"
  ;;
pause|resume)
  dir=$(sed -n 2p "$info")
  bindir=$(sed -n 3p "$info")
  if [ "$action" = pause ]; then
    as_server_user "$bindir/pg_ctl" -D "$dir/data" -m fast -w -s stop
  else
    as_server_user "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -s -o "$(server_options "$dir")" start
  fi
  ;;
stop)
  [ -f "$info" ] || exit 0
  dir=$(sed -n 2p "$info")
  bindir=$(sed -n 3p "$info")
  if [ -n "$dir" ] && [ -d "$dir" ]; then
    as_server_user "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -s stop || true
    rm -rf "$dir"
  fi
  rm -f "$info"
  ;;
*)
  echo "usage: $0 start|stop <info-file>" >&2
  exit 2
  ;;
esac
