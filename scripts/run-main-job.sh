#!/usr/bin/env bash
# The main job on a fresh machine: set up and build, start the test MariaDB, load the sample shop
# database and copy it into an SQLite file with the unattended face of tabuvert.
#
# Output goes to out/ in the checkout: out/sample.sqlite and out/main-job.log.
# Servers this script starts are stopped at the end unless TABUVERT_KEEP_SERVERS=1.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

"$ROOT/scripts/setup.sh" build

started=0
cleanup() {
  if [ "$started" = 1 ] && [ "${TABUVERT_KEEP_SERVERS:-0}" != 1 ]; then
    "$ROOT/scripts/test-servers.sh" stop || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if env_lines="$("$ROOT/scripts/test-servers.sh" env 2>/dev/null)"; then
  echo "main-job: using the running test servers" >&2
else
  started=1
  env_lines="$("$ROOT/scripts/test-servers.sh" start)"
fi
eval "$env_lines"

SAMPLE_DB=tabuvert_sample
"$ROOT/sample/load-sample.sh" "$SAMPLE_DB"

OUT="$ROOT/out"
SESSIONS="$OUT/sessions"
SQLITE_FILE="$OUT/sample.sqlite"
LOG_FILE="$OUT/main-job.log"
mkdir -p "$OUT" "$SESSIONS"
rm -f "$LOG_FILE"

TABUVERT="$ROOT/build/tabuvert"

# ---------------------------------------------------------------------------------------------
# CONVERSION SESSIONS: PLACEHOLDER
# The conversion is not built yet. This is where the session files of the four kinds are to be
# written into $SESSIONS (logon sections pointing at $TV_MYSQL_* / $SQLITE_FILE) and run one by
# one, e.g.
#   table_to_table.uld   customers    -> customers
#   query_to_table.ulq   order_summary query -> order_summary
#   tables_to_tables.ula products, orders, order_items -> same names
#   similar_tables.uls   orders of several years -> orders_all
# Until then the command-line face logs on to both databases from the logon sections of a
# session file (the password stays out of the command line; the file is private) and reports
# that running the session is still to come.
session="$SESSIONS/tables_to_tables.ula"
: >"$SQLITE_FILE.tmp" && { [ -f "$SQLITE_FILE" ] || mv "$SQLITE_FILE.tmp" "$SQLITE_FILE"; } && rm -f "$SQLITE_FILE.tmp"
(
  umask 077
  cat >"$session" <<INI
[SourceDB]
DBType=Mysql
Server=$TV_MYSQL_HOST
Port=$TV_MYSQL_PORT
Username=$TV_MYSQL_USER
Password=$TV_MYSQL_PASSWORD
PasswordEncrypted=0
Database=$SAMPLE_DB

[TargetDB]
DBType=Sqlite
Database=$SQLITE_FILE
INI
)
echo "main-job: running $TABUVERT logfile=$LOG_FILE session=$session" >&2
"$TABUVERT" "logfile=$LOG_FILE" "session=$session"
# ---------------------------------------------------------------------------------------------

echo
echo "== log: $LOG_FILE"
if [ -f "$LOG_FILE" ]; then
  tr -d '\r' <"$LOG_FILE"
else
  echo "(no log written)"
fi
echo
echo "== source: MariaDB database $SAMPLE_DB on $TV_MYSQL_HOST:$TV_MYSQL_PORT"
if [ -f "$SQLITE_FILE" ]; then
  echo "== SQLite file: $SQLITE_FILE"
else
  echo "== SQLite file: $SQLITE_FILE (not written yet: the conversion is still to come)"
fi
