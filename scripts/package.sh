#!/usr/bin/env bash
# Builds the Debian package of the program into build/ and prints its path.
#
#   scripts/package.sh            then: sudo apt-get install ./build/tabuvert_*.deb
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd "$ROOT/build"
cpack -G DEB >&2
ls -1 "$ROOT"/build/tabuvert_*.deb | tail -n 1
