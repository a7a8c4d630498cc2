#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds its Debian package, then checks that
# every file is where it belongs, the desktop entry is valid, the installed program runs, the
# package depends on what the program links and unpacks to a program that runs.
#
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail

BUILD="$(cd "${1:?usage: check-install.sh BUILD_DIR}" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

# 1. cmake --install into a prefix; nothing lands outside it.
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" > "$WORK/install.log"
while IFS= read -r f; do
  case "$f" in "$PREFIX"/*) ;; *) fail "installed outside the prefix: $f" ;; esac
done < "$BUILD/install_manifest.txt"
for f in bin/tabuvert share/applications/tabuvert.desktop share/icons/hicolor/scalable/apps/tabuvert.svg \
         share/icons/hicolor/16x16/apps/tabuvert.png share/icons/hicolor/48x48/apps/tabuvert.png \
         share/icons/hicolor/256x256/apps/tabuvert.png share/man/man1/tabuvert.1.gz \
         share/doc/tabuvert/README.md share/bash-completion/completions/tabuvert; do
  [ -s "$PREFIX/$f" ] || fail "missing after install: $f"
done
[ -x "$PREFIX/bin/tabuvert" ] || fail "bin/tabuvert is not executable"
desktop-file-validate "$PREFIX/share/applications/tabuvert.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=tabuvert' "$PREFIX/share/applications/tabuvert.desktop" || fail "desktop entry: Exec"

# 2. The installed program runs without a display.
# (Outputs are read whole before grep looks at them: with pipefail an early grep -q exit
# would fail the pipeline through SIGPIPE.)
version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$PREFIX/bin/tabuvert" --version)"
grep -q '^Tabuvert [0-9]' <<<"$version" || fail "--version: $version"
help="$(env -u DISPLAY -u WAYLAND_DISPLAY "$PREFIX/bin/tabuvert" --help)"
grep -q '^Usage: tabuvert' <<<"$help" || fail "--help"

# 3. The manual page holds the parameters, exit codes, files and environment.
man_text="$(gzip -dc "$PREFIX/share/man/man1/tabuvert.1.gz")"
for part in '.SH NAME' 'session=FILE' 'Exit codes' '.SH FILES' 'config.ini' 'known_hosts' '.SH ENVIRONMENT' \
            'XDG_CONFIG_HOME'; do
  grep -qF -- "$part" <<<"$man_text" || fail "manual page lacks: $part"
done

# 4. Bash completion offers the keys and the session files by extension.
mkdir -p "$WORK/files" && touch "$WORK/files/a.uld" "$WORK/files/b.txt"
completion="$(cd "$WORK/files" && bash -c '
  source "$1"
  COMP_LINE="tabuvert sess"; COMP_POINT=${#COMP_LINE}; _tabuvert; echo "${COMPREPLY[*]}"
  COMP_LINE="tabuvert session="; COMP_POINT=${#COMP_LINE}; _tabuvert; echo "${COMPREPLY[*]}"
' _ "$PREFIX/share/bash-completion/completions/tabuvert")"
[ "$completion" = $'session=\na.uld' ] || fail "bash completion gave: $completion"

# 5. The Debian package: built by CPack, depending on the libraries the program links, with
# files under /usr only; unpacked, its program runs.
cpack -G DEB -B "$WORK/pkg" --config "$BUILD/CPackConfig.cmake" > "$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$WORK"/pkg/tabuvert_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6widgets6 libmariadb3 libsqlite3-0 libssh-4 libcurl4 libnettle8 libpcre2-8-0; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
grep -q 'SQLite' <<<"$(dpkg-deb -f "$deb" Description)" || fail "package description"
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
if grep -v '^\./usr/' <<<"$contents" | grep -v '^\./$'; then
  fail "the package installs outside /usr"
fi
dpkg -x "$deb" "$WORK/root"
grep -q '^Tabuvert' <<<"$(env -u DISPLAY -u WAYLAND_DISPLAY "$WORK/root/usr/bin/tabuvert" --version)" ||
  fail "the packaged program does not run"
# Every dependency is a package this Debian knows (so apt can install the .deb).
for pkg in $(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/|.*//' | tr -d ' '); do
  apt-cache show "$pkg" > /dev/null 2>&1 || dpkg-query -W "$pkg" > /dev/null 2>&1 || fail "unknown dependency: $pkg"
done
echo "check-install: install, desktop entry, manual page, completion and package are in order ($(basename "$deb"))"
