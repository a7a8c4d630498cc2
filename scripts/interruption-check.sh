#!/usr/bin/env bash
# A manual check that takes minutes, not part of the test suite: a copy of 1,500,000 rows from
# the test MariaDB into an SQLite file, interrupted in turn by SIGINT, SIGTERM, kill -9 of
# tabuvert, a full disk (a small tmpfs; needs root) and kill -9 of the MariaDB server. After
# each one:
#   - the SQLite file passes "pragma integrity_check";
#   - the rows in the file equal the log's "Total Convert Records" (when the program lived to
#     write it) and are ids 1..count without a gap, so no row the log counts is missing;
#   - the file is in its own journal mode (delete) after the next run at the latest.
# The checkout's test servers are used (started when none run). The MariaDB case kills the
# server, so it runs last and the servers are started afresh afterwards.
#
#   scripts/interruption-check.sh            ROWS=200000 for a quicker pass
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${TABUVERT_BIN:-$ROOT/build/tabuvert}"
ROWS="${ROWS:-1500000}"
DB=tabuvert_interrupt
WORK="$(mktemp -d)"
FULL="$WORK/full"
failures=0

cleanup() {
  mountpoint -q "$FULL" 2>/dev/null && umount "$FULL" || true
  rm -rf "$WORK"
}
trap cleanup EXIT

eval "$("$ROOT/scripts/test-servers.sh" start)"

say() { echo "interruption-check: $*" >&2; }
bad() {
  say "FAIL: $*"
  failures=$((failures + 1))
}
my() { MYSQL_PWD="$TV_MYSQL_PASSWORD" mariadb -h "$TV_MYSQL_HOST" -P "$TV_MYSQL_PORT" -u "$TV_MYSQL_USER" "$@"; }

load_source() {
  say "loading $ROWS rows into $DB.big"
  my -e "drop database if exists $DB; create database $DB; use $DB;
         create table $DB.big (id int primary key, name varchar(40));
         insert into $DB.big select seq, concat('row number ', seq) from seq_1_to_$ROWS;
         create table $DB.small (id int primary key, name varchar(40));
         insert into $DB.small values (1, 'one');"
}

session() { # <file> <table>
  printf '[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\nSourceStoreType=\nColumns=\n'`
        `'SelectedColumnNames=\nMapColumns=0\nSourceSchema=%s\nShowViews=0\nSourceTable=%s\nDestSchema=\n'`
        `'DestTable=%s\nLoadType=0\nSaveToSqlFile=\nSqlToSqlEncoding=\nDestFields=\nLoadRowsType=All\n'`
        `'LoadRows=0\nSkipRows=0\nErrorsToAllow=50\nLogFile=\n' "$DB" "$2" "$2" >"$1"
}

args() { # <sqlite file> <session> <log>
  ARGS=("logfile=$3" "session=$2" "mysql_server=$TV_MYSQL_HOST" "mysql_port=$TV_MYSQL_PORT"
    "mysql_username=$TV_MYSQL_USER" "mysql_password=-" "mysql_database=$DB" "sqlite_database=$1")
}
run() { # <sqlite file> <session> <log>
  args "$@"
  "$BIN" "${ARGS[@]}" <<<"$TV_MYSQL_PASSWORD"
}

fresh_target() { # <sqlite file>
  rm -f "$1" "$1"-wal "$1"-shm "$1"-journal "$1"-tabuvert-mode
  sqlite3 "$1" "create table big (id integer primary key, name text); create table small (id integer primary key, name text);"
}

# Starts the big copy, waits until rows are being written, then calls the interruption.
interrupted_copy() { # <case> <sqlite file> <log> <interrupt command...>
  local name="$1" file="$2" log="$3"
  shift 3
  rm -f "$log"
  # The program itself in the background (not a subshell), so that the signal reaches it.
  args "$file" "$WORK/big.uld" "$log"
  "$BIN" "${ARGS[@]}" <<<"$TV_MYSQL_PASSWORD" >&2 &
  local pid=$!
  for _ in $(seq 1 600); do
    [ -f "$file-tabuvert-mode" ] && break
    sleep 0.1
  done
  sleep "${DELAY:-1}"
  "$@" "$pid"
  local rc=0
  wait "$pid" || rc=$?
  say "$name: exit code $rc"
  echo "$rc"
}

check() { # <case> <sqlite file> <log> <the log must hold a total: 1|0> [command before the next run]
  local name="$1" file="$2" log="$3" needTotal="$4" before="${5:-true}"
  local ic count max total
  ic="$(sqlite3 "$file" "pragma integrity_check")"
  count="$(sqlite3 "$file" "select count(*) from big")"
  max="$(sqlite3 "$file" "select coalesce(max(id), 0) from big")"
  total="$(grep -ao 'Total Convert Records: [0-9]*' "$log" 2>/dev/null | tail -1 | awk '{print $4}' || true)"
  say "$name: integrity $ic, rows $count (max id $max), log total ${total:-none}, journal mode $(sqlite3 "$file" "pragma journal_mode")"
  [ "$ic" = ok ] || bad "$name: integrity check: $ic"
  [ "$count" = "$max" ] || bad "$name: rows $count but max id $max (a gap)"
  if [ "$needTotal" = 1 ]; then
    [ "$total" = "$count" ] || bad "$name: the log counts ${total:-nothing}, the file holds $count"
  fi
  # The next run writes into the same file and leaves it in its own mode.
  local next="$WORK/next.log"
  rm -f "$next"
  $before
  run "$file" "$WORK/small.uld" "$next" || say "$name: the next run ended with $?"
  local mode
  mode="$(sqlite3 "$file" "pragma journal_mode")"
  say "$name: journal mode after the next run: $mode"
  [ "$mode" = delete ] || bad "$name: journal mode after the next run is $mode"
  [ ! -f "$file-tabuvert-mode" ] || bad "$name: the marker is still there"
  grep -a "Total Convert Records\|stopped\|Cannot write\|holds\|error" "$log" 2>/dev/null | sed "s/^/    /" >&2 || true
}

load_source
session "$WORK/big.uld" big
session "$WORK/small.uld" small
[ -x "$BIN" ] || {
  say "no program at $BIN"
  exit 2
}

sig() { kill "-$1" "$2"; }

for s in INT TERM; do
  f="$WORK/sig$s.sqlite"
  fresh_target "$f"
  rc="$(interrupted_copy "SIG$s" "$f" "$WORK/sig$s.log" sig "$s")"
  expected=$((128 + $(kill -l "$s")))
  [ "$rc" = "$expected" ] || bad "SIG$s: exit code $rc, not $expected"
  grep -aq "The run was stopped by the signal SIG$s." "$WORK/sig$s.log" || bad "SIG$s: the log does not tell the signal"
  check "SIG$s" "$f" "$WORK/sig$s.log" 1
done

f="$WORK/kill9.sqlite"
fresh_target "$f"
interrupted_copy "kill -9 of tabuvert" "$f" "$WORK/kill9.log" sig KILL >/dev/null
check "kill -9 of tabuvert" "$f" "$WORK/kill9.log" 0

if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$FULL"
  mount -t tmpfs -o size=24m tmpfs "$FULL"
  f="$FULL/full.sqlite"
  fresh_target "$f"
  rm -f "$WORK/full.log"
  rc=0
  run "$f" "$WORK/big.uld" "$WORK/full.log" || rc=$?
  say "full disk: exit code $rc"
  grep -aq "database or disk is full" "$WORK/full.log" || bad "full disk: no word of the full disk in the log"
  # As a user would, room is made before the next run.
  check "full disk" "$f" "$WORK/full.log" 1 "mount -o remount,size=256m $FULL"
else
  say "full disk: skipped (mounting a tmpfs needs root)"
fi

f="$WORK/server.sqlite"
fresh_target "$f"
server_pid="$(cat "$ROOT/.test-servers/mysql.pid")"
interrupted_copy "kill -9 of the MariaDB server" "$f" "$WORK/server.log" sh -c "kill -9 $server_pid; true" >/dev/null
# The next run needs a server: start the test servers afresh.
"$ROOT/scripts/test-servers.sh" stop >/dev/null 2>&1 || true
eval "$("$ROOT/scripts/test-servers.sh" start)"
ROWS=1 load_source
check "kill -9 of the MariaDB server" "$f" "$WORK/server.log" 1

if [ "$failures" -gt 0 ]; then
  say "$failures check(s) failed"
  exit 1
fi
say "all checks passed"
