#!/usr/bin/env bash
# Starts (once) a throwaway local PostgreSQL cluster for the server tests and
# prints its connection URL. As root the cluster runs as the postgres user.
#   scripts/pg.sh           start unless running, print the URL
#   scripts/pg.sh status    exit status 0 when the cluster runs
#   scripts/pg.sh stop      stop the cluster (its files stay for the next start)
set -euo pipefail
MODE=${1:-start}
DIR=${ORVEL_PG_DIR:-/tmp/orvel-pg}
BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$BIN" ] || { echo "PostgreSQL is not installed" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then
  as_pg() { runuser -u postgres -- "$@"; }
  OWNER=postgres
else
  as_pg() { "$@"; }
  OWNER=$(id -un)
fi
running() { [ -f "$DIR/port" ] && as_pg "$BIN/pg_ctl" -D "$DIR/data" status >/dev/null 2>&1; }
case "$MODE" in
  status) running; exit ;;
  stop) if running; then as_pg "$BIN/pg_ctl" -D "$DIR/data" -m fast -w stop >/dev/null; fi; exit 0 ;;
  start) ;;
  *) echo "usage: $0 [status|stop]" >&2; exit 2 ;;
esac
mkdir -p "$DIR"
chown "$OWNER" "$DIR"
chmod 700 "$DIR"
if running; then
  PORT=$(cat "$DIR/port")
else
  # The port of an earlier start when it is still free, so that a restarted
  # cluster keeps its URL; else ORVEL_PG_PORT (a port below the ephemeral
  # range cannot be held by some client's connection) or 55432, or the next
  # port that binds.
  PORT=$(cat "$DIR/port" 2>/dev/null || echo "${ORVEL_PG_PORT:-55432}")
  [ -d "$DIR/data" ] || as_pg "$BIN/initdb" -D "$DIR/data" -A trust -U postgres -E UTF8 --no-sync >/dev/null
  for attempt in 1 2 3 4 5; do
    while (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; do PORT=$((PORT + 1)); done
    if as_pg "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/log" -w \
      -o "-p $PORT -k $DIR -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c max_connections=200" \
      start >/dev/null; then
      break
    fi
    [ "$attempt" -lt 5 ] || { echo "PostgreSQL did not start (see $DIR/log)" >&2; exit 1; }
    PORT=$((PORT + 1))
  done
  echo "$PORT" > "$DIR/port"
fi
echo "postgresql://postgres@127.0.0.1:$PORT/postgres"
