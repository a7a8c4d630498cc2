#!/usr/bin/env bash
# Throwaway test servers on 127.0.0.1: a MariaDB server and an sshd, each on a free port, with their
# data in a temporary folder. State (environment lines, process ids) is kept per checkout in
# <checkout>/.test-servers/, so several checkouts can run their own servers side by side.
#
#   eval "$(scripts/test-servers.sh start)"   start (or re-use) the servers, print export lines
#   scripts/test-servers.sh env               print the export lines of the running servers
#   scripts/test-servers.sh stop              stop both servers by process id, remove their data
#
# Only the export lines go to stdout; progress and errors go to stderr.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
STATE="${TABUVERT_TEST_SERVERS_STATE:-$ROOT/.test-servers}"
ENV_FILE="$STATE/env"

# Machine-wide OS account for SSH logins; shared by every checkout, so its password is generated
# once and kept root-only.
SSH_USER="${TABUVERT_SSH_TEST_USER:-tvtest}"
SSH_SECRET_DIR=/var/lib/tabuvert-test
SSH_SECRET_FILE="$SSH_SECRET_DIR/$SSH_USER.password"

MYSQL_USER=tabuvert
MYSQL_DATABASE=tabuvert_test

log() { echo "test-servers: $*" >&2; }
die() {
  log "$*"
  exit 1
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo -n "$@"
  fi
}

random_secret() { LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 24 || true; }

# True when a process with this id is alive and its command line contains the given word.
is_running() {
  local pid="$1" word="$2"
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "$word"
}

read_state() { [ -f "$STATE/$1" ] && cat "$STATE/$1" || true; }

port_is_free() { [ -z "$(ss -Htln "sport = :$1" 2>/dev/null)" ]; }

free_port() {
  local p i
  for i in $(seq 1 200); do
    p=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if port_is_free "$p"; then
      echo "$p"
      return 0
    fi
  done
  die "no free port found"
}

# Stops one server: TERM, wait up to 30 s, then KILL.
stop_pid() {
  local pid="$1" word="$2" i
  is_running "$pid" "$word" || return 0
  # sshd runs as root (through sudo when this script does not).
  kill -TERM "$pid" 2>/dev/null || as_root kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 1 300); do
    is_running "$pid" "$word" || return 0
    sleep 0.1
  done
  log "$word ($pid) did not stop; killing it"
  kill -KILL "$pid" 2>/dev/null || as_root kill -KILL "$pid" 2>/dev/null || true
}

do_stop() {
  local base
  stop_pid "$(read_state mysql.pid)" mariadbd
  stop_pid "$(read_state sshd.pid)" sshd
  base="$(read_state base)"
  if [ -n "$base" ] && [ -d "$base" ] && [[ "$base" == */tabuvert-servers.* ]]; then
    rm -rf -- "$base" 2>/dev/null || as_root rm -rf -- "$base" || true
  fi
  rm -f "$STATE/env" "$STATE/mysql.pid" "$STATE/sshd.pid" "$STATE/base"
}

mysql_admin_sql() {
  # Runs SQL as the server's administrator, over the socket (unix_socket authentication).
  # The SQL goes on standard input: it may hold a password, which an argument would show
  # to every user of the machine (ps) while the client runs.
  printf '%s\n' "$1" | mariadb --no-defaults --protocol=socket --socket="$MYSQL_SOCKET" --user="$(id -un)" --batch
}

start_mysql() {
  local datadir="$BASE/mysql" attempt i
  MYSQL_SOCKET="$BASE/mysql.sock"
  local user_arg=()
  [ "$(id -u)" -eq 0 ] && user_arg=(--user=root)

  log "initialising MariaDB in $datadir"
  mariadb-install-db --no-defaults --datadir="$datadir" "${user_arg[@]}" --auth-root-authentication-method=socket \
    --skip-test-db --skip-name-resolve >"$BASE/mysql-install.log" 2>&1 ||
    {
      cat "$BASE/mysql-install.log" >&2
      die "mariadb-install-db failed"
    }

  for attempt in 1 2 3 4 5; do
    MYSQL_PORT="$(free_port)"
    setsid mariadbd --no-defaults --datadir="$datadir" --socket="$MYSQL_SOCKET" --port="$MYSQL_PORT" \
      --bind-address=127.0.0.1 --pid-file="$BASE/mysql.pidfile" --log-error="$BASE/mysql.err" "${user_arg[@]}" \
      --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
      --innodb-buffer-pool-size=64M --innodb-log-file-size=48M --max-allowed-packet=64M \
      </dev/null >/dev/null 2>&1 9>&- &
    MYSQL_PID=$!
    echo "$MYSQL_PID" >"$STATE/mysql.pid"
    for i in $(seq 1 600); do
      if ! is_running "$MYSQL_PID" mariadbd; then
        break
      fi
      if mariadb-admin --no-defaults --protocol=socket --socket="$MYSQL_SOCKET" --user="$(id -un)" ping \
        >/dev/null 2>&1 && ! port_is_free "$MYSQL_PORT"; then
        return 0
      fi
      sleep 0.1
    done
    stop_pid "$MYSQL_PID" mariadbd
    if grep -q -i "address already in use" "$BASE/mysql.err" 2>/dev/null; then
      log "port $MYSQL_PORT taken; trying another"
      : >"$BASE/mysql.err"
      continue
    fi
    tail -n 30 "$BASE/mysql.err" >&2 || true
    die "MariaDB did not start"
  done
  die "MariaDB could not find a free port"
}

setup_mysql_account() {
  MYSQL_PASSWORD="$(random_secret)"
  mysql_admin_sql "
    CREATE USER '$MYSQL_USER'@'%' IDENTIFIED BY '$MYSQL_PASSWORD';
    CREATE USER '$MYSQL_USER'@'localhost' IDENTIFIED BY '$MYSQL_PASSWORD';
    GRANT ALL PRIVILEGES ON *.* TO '$MYSQL_USER'@'%';
    GRANT ALL PRIVILEGES ON *.* TO '$MYSQL_USER'@'localhost';
    CREATE DATABASE \`$MYSQL_DATABASE\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;"
}

# Creates the SSH test account when missing and returns its password (stable across starts).
ensure_ssh_user() {
  as_root mkdir -p "$SSH_SECRET_DIR"
  as_root chmod 700 "$SSH_SECRET_DIR"
  # One lock for every checkout: the account and its password are shared. The candidate
  # password goes on standard input, never in the arguments (visible in ps).
  random_secret | as_root flock "$SSH_SECRET_DIR/.lock" bash -c '
    set -euo pipefail
    user="$1"; secret_file="$2"; secret="$(cat)"
    if ! id -u "$user" >/dev/null 2>&1; then
      useradd --create-home --shell /bin/bash "$user"
    fi
    if [ ! -s "$secret_file" ]; then
      (umask 077; printf "%s" "$secret" >"$secret_file")
    fi
    printf "%s:%s\n" "$user" "$(cat "$secret_file")" | chpasswd
    usermod --unlock "$user" >/dev/null 2>&1 || true
  ' _ "$SSH_USER" "$SSH_SECRET_FILE" >&2
  SSH_PASSWORD="$(as_root cat "$SSH_SECRET_FILE")"
}

start_sshd() {
  local dir="$BASE/ssh" attempt i sshd_bin key
  sshd_bin="$(command -v sshd || echo /usr/sbin/sshd)"
  mkdir -p "$dir"
  as_root mkdir -p /run/sshd
  as_root chmod 755 /run/sshd
  ssh-keygen -q -t ed25519 -N '' -C tabuvert-test-host -f "$dir/host_ed25519"
  ssh-keygen -q -t rsa -b 3072 -N '' -C tabuvert-test-host -f "$dir/host_rsa"

  for attempt in 1 2 3 4 5; do
    SSH_PORT="$(free_port)"
    cat >"$dir/sshd_config" <<CONF
Port $SSH_PORT
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519
HostKey $dir/host_rsa
PidFile $dir/sshd.pid
AuthorizedKeysFile .ssh/authorized_keys
PasswordAuthentication yes
KbdInteractiveAuthentication yes
PubkeyAuthentication yes
PermitRootLogin no
PermitEmptyPasswords no
AllowUsers $SSH_USER
UsePAM no
AllowTcpForwarding yes
PermitOpen any
GatewayPorts no
X11Forwarding no
PrintMotd no
MaxStartups 50:30:100
MaxSessions 50
LoginGraceTime 60
LogLevel VERBOSE
Subsystem sftp internal-sftp
CONF
    # sshd insists on an absolute path; -D keeps it in the foreground so $! is its process id.
    local launcher=()
    [ "$(id -u)" -eq 0 ] || launcher=(sudo -n)
    "${launcher[@]}" setsid "$sshd_bin" -D -f "$dir/sshd_config" -E "$dir/sshd.log" </dev/null >/dev/null 2>&1 9>&- &
    SSH_PID=$!
    echo "$SSH_PID" >"$STATE/sshd.pid"
    for i in $(seq 1 100); do
      is_running "$SSH_PID" sshd || break
      if ! port_is_free "$SSH_PORT"; then
        # A known_hosts file holding this server's keys, for tests that check the host key.
        for key in "$dir"/host_*.pub; do
          printf '[127.0.0.1]:%s %s\n' "$SSH_PORT" "$(cut -d' ' -f1,2 "$key")"
        done >"$dir/known_hosts"
        SSH_KNOWN_HOSTS="$dir/known_hosts"
        return 0
      fi
      sleep 0.1
    done
    stop_pid "$SSH_PID" sshd
    if grep -q -i "address already in use" "$dir/sshd.log" 2>/dev/null; then
      log "port $SSH_PORT taken; trying another"
      continue
    fi
    cat "$dir/sshd.log" >&2 || true
    die "sshd did not start"
  done
  die "sshd could not find a free port"
}

write_env() {
  {
    printf 'export TV_MYSQL_HOST=127.0.0.1 TV_MYSQL_PORT=%q TV_MYSQL_USER=%q TV_MYSQL_PASSWORD=%q TV_MYSQL_DATABASE=%q\n' \
      "$MYSQL_PORT" "$MYSQL_USER" "$MYSQL_PASSWORD" "$MYSQL_DATABASE"
    printf 'export TV_MYSQL_SOCKET=%q\n' "$MYSQL_SOCKET"
    if [ -n "${SSH_PORT:-}" ]; then
      printf 'export TV_SSH_HOST=127.0.0.1 TV_SSH_PORT=%q TV_SSH_USER=%q TV_SSH_PASSWORD=%q\n' \
        "$SSH_PORT" "$SSH_USER" "$SSH_PASSWORD"
      printf 'export TV_SSH_KNOWN_HOSTS=%q\n' "$SSH_KNOWN_HOSTS"
    fi
  } >"$ENV_FILE.tmp"
  mv "$ENV_FILE.tmp" "$ENV_FILE"
}

running() {
  [ -f "$ENV_FILE" ] && is_running "$(read_state mysql.pid)" mariadbd &&
    { ! grep -q TV_SSH_PORT "$ENV_FILE" || is_running "$(read_state sshd.pid)" sshd; }
}

do_start() {
  if running; then
    log "re-using the running servers"
    cat "$ENV_FILE"
    return 0
  fi
  do_stop
  BASE="$(mktemp -d "${TMPDIR:-/tmp}/tabuvert-servers.XXXXXX")"
  echo "$BASE" >"$STATE/base"
  # A failure part-way leaves nothing running.
  trap 'rc=$?; if [ $rc -ne 0 ]; then do_stop; fi' EXIT

  start_mysql
  setup_mysql_account
  log "MariaDB ready on 127.0.0.1:$MYSQL_PORT (pid $MYSQL_PID)"

  if [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
    ensure_ssh_user
    start_sshd
    log "sshd ready on 127.0.0.1:$SSH_PORT (pid $SSH_PID)"
  else
    log "not root and no sudo: sshd not started (SSH tests will skip, or fail under CI)"
  fi

  write_env
  trap - EXIT
  cat "$ENV_FILE"
}

with_lock() {
  umask 077
  mkdir -p "$STATE"
  chmod 700 "$STATE"
  exec 9>"$STATE/.lock"
  flock 9
  "$@"
}

case "${1:-}" in
  start) with_lock do_start ;;
  stop) with_lock do_stop ;;
  env)
    if running; then
      cat "$ENV_FILE"
    else
      die "no test servers running for $ROOT (run: scripts/test-servers.sh start)"
    fi
    ;;
  *)
    echo "usage: $0 start|stop|env" >&2
    exit 2
    ;;
esac
