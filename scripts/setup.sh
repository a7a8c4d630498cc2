#!/usr/bin/env bash
# Installs the Debian packages the project needs (only when some are missing) and builds it.
#
#   scripts/setup.sh [BUILD_DIR [CMAKE_ARGS...]]
#
# BUILD_DIR defaults to build/ in the checkout. Extra arguments go to the CMake configure step,
# e.g. scripts/setup.sh build-asan -DTABUVERT_SANITIZE=ON. Set TABUVERT_SKIP_BUILD=1 to only
# install packages, TABUVERT_JOBS to choose the build parallelism (default: number of cores).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  # toolchain
  cmake ninja-build g++ pkg-config clang-format
  # libraries
  libmariadb-dev libsqlite3-dev sqlite3 libpcre2-dev libssh-dev nettle-dev qt6-base-dev
  libcurl4-openssl-dev libgtest-dev libgmock-dev
  # test servers and the tools the scripts use
  mariadb-server mariadb-client openssh-server openssh-client xvfb fonts-dejavu-core passwd cron help2man desktop-file-utils librsvg2-bin dpkg-dev file fakeroot iproute2 procps util-linux
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

missing=()
for pkg in "${PACKAGES[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)"
  if [ "$status" != "installed" ]; then
    missing+=("$pkg")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present" >&2
fi

if [ "${TABUVERT_SKIP_BUILD:-0}" = "1" ]; then
  exit 0
fi

BUILD_DIR="${1:-build}"
shift || true
case "$BUILD_DIR" in
  /*) ;;
  *) BUILD_DIR="$ROOT/$BUILD_DIR" ;;
esac

JOBS="${TABUVERT_JOBS:-$(nproc)}"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja "$@"
cmake --build "$BUILD_DIR" -j "$JOBS"
echo "setup: built into $BUILD_DIR" >&2
