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
SESSIONS="$OUT/sessions" # private copies of the session files, with the logon filled in
SQLITE_FILE="$OUT/sample.sqlite"
LOG_FILE="$OUT/main-job.log"
mkdir -p "$OUT"
rm -f "$LOG_FILE"

TABUVERT="$ROOT/build/tabuvert"

# ---------------------------------------------------------------------------------------------
# The session files of sessions/ are templates: their logon sections get the local server's
# address, user and enciphered password here, in private copies under $SESSIONS. The password
# reaches tabuvert through a pipe, never a command line, and is printed nowhere.
TEMPLATES="$ROOT/sessions"
(umask 077 && mkdir -p "$SESSIONS")
chmod 700 "$SESSIONS"
password_hex="$(printf '%s\n' "$TV_MYSQL_PASSWORD" | "$TABUVERT" --encipher-password)"

fill() { # template -> private copy
  local text
  text="$(<"$1")"
  text="${text//@MYSQL_HOST@/"$TV_MYSQL_HOST"}"
  text="${text//@MYSQL_PORT@/"$TV_MYSQL_PORT"}"
  text="${text//@MYSQL_USER@/"$TV_MYSQL_USER"}"
  text="${text//@MYSQL_PASSWORD_ENCIPHERED@/"$password_hex"}"
  text="${text//@MYSQL_DATABASE@/"$SAMPLE_DB"}"
  text="${text//@SQLITE_FILE@/"$SQLITE_FILE"}"
  text="${text//@SESSIONS@/"$SESSIONS"}"
  (umask 077 && printf '%s\n' "$text" >"$2")
  chmod 600 "$2"
}
for template in "$TEMPLATES"/*.uld "$TEMPLATES"/*.ulq "$TEMPLATES"/*.uls "$TEMPLATES"/*.ula \
  "$TEMPLATES"/main-job.workspace; do
  fill "$template" "$SESSIONS/$(basename "$template")"
done
unset password_hex

# A fresh SQLite file: prepare-targets.ula creates the tables that the other sessions write.
rm -f "$SQLITE_FILE" "$SQLITE_FILE-journal"
: >"$SQLITE_FILE"

# One run: the logon comes from the sections of customers.uld, then the workspace runs the
# sessions in order (prepare-targets.ula, shop.ula, customers.uld, orders-by-year.uls,
# order-summary.ulq).
echo "main-job: running $TABUVERT logfile=$LOG_FILE session=$SESSIONS/customers.uld workspace=$SESSIONS/main-job.workspace" >&2
status=0
"$TABUVERT" "logfile=$LOG_FILE" "session=$SESSIONS/customers.uld" "workspace=$SESSIONS/main-job.workspace" || status=$?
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
echo "== SQLite file: $SQLITE_FILE"
echo "== log file: $LOG_FILE"
echo "== rows per table:"
if command -v sqlite3 >/dev/null && [ -s "$SQLITE_FILE" ]; then
  sqlite3 -readonly "$SQLITE_FILE" "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name" |
    while IFS= read -r table; do
      quoted="\"${table//\"/\"\"}\""
      printf '   %-16s %8s\n' "$table" "$(sqlite3 -readonly "$SQLITE_FILE" "SELECT COUNT(*) FROM $quoted")"
    done
else
  echo "   (no tables)"
fi
case "$status" in
  0) echo "== tabuvert exit code 0: every session ran and every item was converted" ;;
  1) echo "== tabuvert exit code 1: some item failed or was converted only in part; see the log" ;;
  *) echo "== tabuvert exit code $status: nothing could run; see the log" ;;
esac
exit "$status"
