#!/usr/bin/env bash
# The copy benchmark: tabuvert against the reference copy (stream with libmariadb's use-result
# mode, insert with one prepared SQLite statement in one transaction), on the same MariaDB table
# of N rows and of 4N rows. Prints wall time, rows per second and peak resident memory of each,
# and the ratio of their rows per second, for tabuvert at its defaults and with one commit per
# item (SqliteCommitCount=0); the last line is the ratio at N at the defaults.
#
#   scripts/bench.sh [N]        N defaults to 1000000
#
# Environment:
#   TABUVERT_BENCH_ROUNDS=3     runs of each program per size; the fastest run counts
#   TABUVERT_BENCH_PROGRAM=auto tabuvert: the tabuvert program with a "TableToTable" session file;
#                               engine: bench_engine_copy, the same engine driven directly;
#                               auto: tabuvert when it runs a session file, else engine
#   TABUVERT_BENCH_BUILD=build  build folder
#   TABUVERT_BENCH_COMMIT_COUNT tabuvert's rows between SQLite commits (config.ini [DBWrite]
#                               SqliteCommitCount; unset: both the default, 1000, and 0, one commit
#                               at the end; set: that one only)
#   TABUVERT_BENCH_COUNT_ROWS   tabuvert counts the source rows (config.ini [DBRead] CountRows;
#                               unset: the default, 1; 0: no count); it counts only where its
#                               output shows a total, and its output here is not a terminal
#   TABUVERT_BENCH_POOL=hold    hold: before the rounds of a size, the server's InnoDB buffer pool
#                               is made large enough to hold the source table (at most half the
#                               memory available) and the table is read once, so that both
#                               programs copy rows the server has in memory; keep: the server's
#                               own pool (the test servers' 64 MiB: the server then waits for
#                               page reads and paces both programs)
# tabuvert runs with settings of its own (XDG_CONFIG_HOME in a temporary folder), so a user's
# config.ini does not change the figures.
# Starts the test servers (scripts/test-servers.sh) unless they run, and stops what it started.
# The source tables (bench_src_<rows>) stay in the test database between runs.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
N="${1:-1000000}"
ROUNDS="${TABUVERT_BENCH_ROUNDS:-3}"
PROGRAM="${TABUVERT_BENCH_PROGRAM:-auto}"
BUILD="${TABUVERT_BENCH_BUILD:-$ROOT/build}"
case "$N" in '' | *[!0-9]*) echo "bench: N must be a number of rows" >&2; exit 2 ;; esac

log() { echo "bench: $*" >&2; }

started=0
WORK="$(mktemp -d "${TMPDIR:-/tmp}/tabuvert-bench.XXXXXX")"
cleanup() {
  rm -rf -- "$WORK"
  if [ "$started" = 1 ]; then "$ROOT/scripts/test-servers.sh" stop || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if env_lines="$("$ROOT/scripts/test-servers.sh" env 2>/dev/null)"; then
  log "using the running test servers"
else
  started=1
  env_lines="$("$ROOT/scripts/test-servers.sh" start)"
fi
eval "$env_lines"

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja >&2
fi
ninja -C "$BUILD" -j "${TABUVERT_JOBS:-2}" tabuvert bench_reference_copy bench_engine_copy bench_measure >&2
MEASURE="$BUILD/bench/bench_measure"

# The client's password goes through a private option file, never the command line.
(
  umask 077
  printf '[client]\nhost=%s\nport=%s\nuser=%s\npassword=%s\n' "$TV_MYSQL_HOST" "$TV_MYSQL_PORT" \
    "$TV_MYSQL_USER" "$TV_MYSQL_PASSWORD" >"$WORK/client.cnf"
)
# tabuvert's settings and documents folders.
mkdir -p "$WORK/config/Tabuvert" "$WORK/documents"
# The settings tabuvert runs with: "default" or a SqliteCommitCount.
CONFIGS="${TABUVERT_BENCH_COMMIT_COUNT:-default 0}"
use_config() {
  {
    if [ "$1" != default ]; then printf '[DBWrite]\nSqliteCommitCount=%s\n' "$1"; fi
    if [ -n "${TABUVERT_BENCH_COUNT_ROWS:-}" ]; then printf '[DBRead]\nCountRows=%s\n' "$TABUVERT_BENCH_COUNT_ROWS"; fi
  } >"$WORK/config/Tabuvert/config.ini"
}
use_config default
tv_env() { XDG_CONFIG_HOME="$WORK/config" XDG_DOCUMENTS_DIR="$WORK/documents" "$@"; }

sql() { mariadb --defaults-extra-file="$WORK/client.cnf" --batch --skip-column-names "$TV_MYSQL_DATABASE" -e "$1"; }

# The source table of n rows: auto-increment BIGINT key, INT, nullable VARCHAR(100), DECIMAL(12,2),
# DOUBLE, DATETIME, a TEXT of about 200 characters and a nullable BLOB of 50 bytes; one VARCHAR in
# ten and one BLOB in seven are NULL. Made once and kept.
make_table() {
  local n="$1" t="bench_src_$1"
  if [ "$(sql "select count(*) from information_schema.TABLES where TABLE_SCHEMA = database() and TABLE_NAME = '$t'")" = 1 ] &&
    [ "$(sql "select count(*) from \`$t\`")" = "$n" ]; then
    return
  fi
  log "making $t ($n rows)"
  sql "drop table if exists \`$t\`;
    create table \`$t\` (
      id bigint not null auto_increment primary key,
      qty int not null,
      name varchar(100) null,
      price decimal(12,2) not null,
      ratio double not null,
      created datetime not null,
      body text not null,
      data blob null
    ) engine=InnoDB;
    insert into \`$t\` (qty, name, price, ratio, created, body, data)
    select cast(seq % 100000 as signed) - 5000,
      if(seq % 10 = 0, null, concat('customer ', seq, ' ', substr(md5(seq), 1, 1 + seq % 30))),
      (seq % 10000000) / 100,
      seq / 7e0,
      '2000-01-01 00:00:00' + interval (seq * 7919) % 800000000 second,
      rpad(concat('row ', seq, ': '), 200, 'the quick brown fox jumps over the lazy dog '),
      if(seq % 7 = 0, null, concat(unhex(md5(seq)), unhex(md5(seq + 1)), unhex(md5(seq + 2)), unhex('00ff')))
    from seq_1_to_$n;"
}

# The server's buffer pool holds table bench_src_$1 (TABUVERT_BENCH_POOL=hold); prints the
# pool's size in MiB.
hold_table() {
  local t="bench_src_$1" mib want avail cur
  if [ "${TABUVERT_BENCH_POOL:-hold}" = hold ]; then
    # A table just made has no size in the statistics yet.
    sql "analyze table \`$t\`" >/dev/null
    mib="$(sql "select ceil((data_length + index_length) / 1048576) from information_schema.TABLES
      where TABLE_SCHEMA = database() and TABLE_NAME = '$t'")"
    want=$(((mib * 5 / 4 / 128 + 1) * 128))
    avail="$(awk '/^MemAvailable:/ { print int($2 / 1024 / 2 / 128) * 128 }' /proc/meminfo)"
    if [ "$want" -gt "$avail" ]; then want="$avail"; fi
    cur="$(sql "select @@innodb_buffer_pool_size div 1048576")"
    if [ "$want" -gt "$cur" ]; then
      sql "set global innodb_buffer_pool_size = $((want * 1048576))"
      # The pool grows in the background.
      for _ in $(seq 1 300); do
        case "$(sql "show status like 'Innodb_buffer_pool_resize_status'" | cut -f2)" in
          '' | Completed*) break ;;
        esac
        sleep 0.1
      done
    fi
    sql "select sum(length(body)) + sum(length(data)) from \`$t\`" >/dev/null
  fi
  sql "select @@innodb_buffer_pool_size div 1048576"
}

sqlite_count() { sqlite3 "$1" "select count(*) from \"$2\""; }

# A "TableToTable" session file: append every row of the source table into a new table of an
# SQLite file. Holds the password, so it is private.
write_session() {
  local file="$1" source="$2" target="$3" dbfile="$4"
  (
    umask 077
    cat >"$file" <<INI
[Load]
ConvertType=TableToTable
SourceType=Table
DestType=Table
SourceStoreType=
Columns=
SelectedColumnNames=
MapColumns=0
SourceSchema=$TV_MYSQL_DATABASE
ShowViews=0
SourceTable=$source
DestSchema=
DestTable=$target
LoadType=0
SaveToSqlFile=
SqlToSqlEncoding=
DestFields=
LoadRowsType=All
LoadRows=0
SkipRows=0
ErrorsToAllow=50
LogFile=

[SourceDB]
DBType=Mysql
Server=$TV_MYSQL_HOST
Port=$TV_MYSQL_PORT
Username=$TV_MYSQL_USER
Password=$TV_MYSQL_PASSWORD
PasswordEncrypted=0
Database=$TV_MYSQL_DATABASE

[TargetDB]
DBType=Sqlite
Database=$dbfile
INI
  )
}

# Runs tabuvert on table $1 into a new file $2, $3 telling how: "tabuvert", the program with a
# session file that appends into the table of CREATE_SQL made beforehand (a session does not
# create missing tables), or "engine", bench_engine_copy, which creates it; prints the measure lines.
run_tabuvert() {
  local source="$1" dbfile="$2" how="$3"
  rm -f "$dbfile"
  if [ "$how" = tabuvert ]; then
    sqlite3 "$dbfile" "$CREATE_SQL"
    write_session "$WORK/copy.uld" "$source" copy "$dbfile"
    tv_env "$MEASURE" "$BUILD/tabuvert" "logfile=$WORK/copy.log" "session=$WORK/copy.uld"
  else
    tv_env "$MEASURE" "$BUILD/bench/bench_engine_copy" "$source" "$dbfile" copy
  fi
}

# The target table as tabuvert's SQLite table creator makes it from the source table. The
# reference writes into a table of this definition too; a session run appends into it.
make_table 100
run_tabuvert bench_src_100 "$WORK/probe.sqlite" engine >/dev/null
CREATE_SQL="$(sqlite3 "$WORK/probe.sqlite" "select sql from sqlite_master where type = 'table' and name = 'copy'")"
[ -n "$CREATE_SQL" ] || { log "tabuvert created no table"; exit 1; }

# Which tabuvert to measure: the program once it copies a small table through a session file.
if [ "$PROGRAM" = auto ]; then
  PROGRAM=engine
  if run_tabuvert bench_src_100 "$WORK/probe.sqlite" tabuvert >/dev/null 2>&1 &&
    [ "$(sqlite_count "$WORK/probe.sqlite" copy 2>/dev/null)" = 100 ]; then
    PROGRAM=tabuvert
  fi
fi
case "$PROGRAM" in
  tabuvert) WHAT="tabuvert (program, TableToTable session)" ;;
  engine) WHAT="tabuvert (engine, bench_engine_copy)" ;;
  *) echo "bench: TABUVERT_BENCH_PROGRAM must be auto, tabuvert or engine" >&2; exit 2 ;;
esac
log "measuring $WHAT; $ROUNDS round(s) per size"

field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }

# Best wall time and peak memory of ROUNDS runs of one side ("ref", or "tv" with a config) on
# n rows; the ratio of each round is kept too, so that the spread shows.
declare -A WALL CPU RSS ROUND_WALL SPREAD
measure() {
  local side="$1" n="$2" round="$3" out="$WORK/out" dbfile="$WORK/target.sqlite" table
  table="bench_src_$n"
  rm -f "$dbfile"
  if [ "$side" = ref ]; then
    "$MEASURE" "$BUILD/bench/bench_reference_copy" "$table" "$dbfile" "$CREATE_SQL" >"$out"
    [ "$(sqlite_count "$dbfile" copy)" = "$n" ] || { log "reference copied a wrong row count"; exit 1; }
  else
    use_config "${side#tv}"
    run_tabuvert "$table" "$dbfile" "$PROGRAM" >"$out" || { cat "$out" >&2; log "tabuvert failed"; exit 1; }
    [ "$(sqlite_count "$dbfile" copy)" = "$n" ] || { log "tabuvert copied a wrong row count"; exit 1; }
  fi
  local wall cpu rss
  wall="$(field wall_seconds "$out")"
  cpu="$(awk '$1 == "user_seconds" || $1 == "system_seconds" { s += $2 } END { print s }' "$out")"
  rss="$(field peak_rss_kib "$out")"
  ROUND_WALL[$side$n$round]="$wall"
  if [ "$side" != ref ]; then
    SPREAD[$side$n]="${SPREAD[$side$n]:-}$(awk -v a="${ROUND_WALL[ref$n$round]}" -v b="$wall" 'BEGIN { printf " %.2f", a / b }')"
  fi
  if [ -z "${WALL[$side$n]:-}" ] || awk -v a="$wall" -v b="${WALL[$side$n]}" 'BEGIN { exit !(a < b) }'; then
    WALL[$side$n]="$wall"
    CPU[$side$n]="$cpu"
  fi
  if [ -z "${RSS[$side$n]:-}" ] || [ "$rss" -gt "${RSS[$side$n]}" ]; then RSS[$side$n]="$rss"; fi
  rm -f "$dbfile"
}

report() {
  local label="$1" n="$2" side="$3"
  awk -v l="$label" -v n="$n" -v w="${WALL[$side$n]}" -v c="${CPU[$side$n]}" -v r="${RSS[$side$n]}" \
    'BEGIN { printf "%-58s %8d rows %7.2f s %8.0f rows/s  peak RSS %5.1f MiB  (cpu %.2f s)\n", l, n, w, n / w, r / 1024, c }'
}

ratio() { awk -v a="${WALL[ref$1]}" -v b="${WALL[$2$1]}" 'BEGIN { printf "%.2f", a / b }'; }

label() { if [ "$1" = default ]; then echo "defaults"; else echo "SqliteCommitCount=$1"; fi; }

echo "machine: $(nproc) cores, $(uname -m); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "target table of both: $(echo "$CREATE_SQL" | tr -s '\n ' ' ')"
echo "tabuvert settings: $(for c in $CONFIGS; do printf '[%s] ' "$(label "$c")"; done)CountRows=${TABUVERT_BENCH_COUNT_ROWS:-default (1)}"
for n in "$N" $((4 * N)); do
  make_table "$n"
  echo "server: InnoDB buffer pool $(hold_table "$n") MiB (${TABUVERT_BENCH_POOL:-hold}) for bench_src_$n"
  for round in $(seq 1 "$ROUNDS"); do
    measure ref "$n" "$round"
    for c in $CONFIGS; do measure "tv$c" "$n" "$round"; done
  done
  report "reference (use-result + one prepared insert)" "$n" ref
  for c in $CONFIGS; do
    report "$WHAT [$(label "$c")]" "$n" "tv$c"
    echo "ratio tabuvert/reference rows/s at $n rows, $(label "$c"): $(ratio "$n" "tv$c") (fastest runs; per round:${SPREAD[tv$c$n]})"
  done
done
first="${CONFIGS%% *}"
echo "ratio tabuvert/reference rows/s at N=$N, $(label "$first"): $(ratio "$N" "tv$first")"
