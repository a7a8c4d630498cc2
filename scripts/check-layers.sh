#!/bin/sh
# Checks that every source folder includes only its own layer and the layers below it.
# Layers from the bottom; a file belongs to the longest folder that starts its path.
# Prints each offending #include as file:line and exits 1 when there is one.
#
#   scripts/check-layers.sh [ROOT]
set -eu

ROOT="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$ROOT"

LAYERS="platform base db/access parsing db schema engine options kinds app gui"

files=$(for d in $LAYERS; do [ -d "$d" ] && find "$d" -type f \( -name '*.h' -o -name '*.cpp' \); done | sort -u)
[ -n "$files" ] || { echo "check-layers: no source files under $ROOT" >&2; exit 1; }

# shellcheck disable=SC2086
awk -v layers="$LAYERS" '
function layer_of(path,    i, best, bestlen) {
  best = 0; bestlen = 0
  for (i = 1; i <= n; i++)
    if ((index(path, name[i] "/") == 1) && length(name[i]) > bestlen) { best = i; bestlen = length(name[i]) }
  return best
}
# The folder of a kind ("kinds/mysql"); empty outside the kinds layer or at its top.
function kind_of(path,    parts) {
  if (index(path, "kinds/") != 1) return ""
  if (split(path, parts, "/") < 3) return ""
  return parts[1] "/" parts[2]
}
BEGIN { n = split(layers, name, " ") }
FNR == 1 { from = layer_of(FILENAME); fromKind = kind_of(FILENAME) }
/^[ \t]*#[ \t]*include[ \t]*"/ {
  target = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", target)
  sub(/".*$/, "", target)
  if (index(target, "/") == 0) next          # a header of the same folder
  to = layer_of(target)
  if (to == 0) next                          # not a layer folder (generated, test support)
  if (to > from) {
    printf "%s:%d: %s (layer %s) includes %s (layer %s, above it)\n", FILENAME, FNR, FILENAME, name[from], target, name[to]
    bad = 1
  } else if (fromKind != "" && kind_of(target) != "" && kind_of(target) != fromKind) {
    printf "%s:%d: %s includes %s: one database kind never includes another\n", FILENAME, FNR, FILENAME, target
    bad = 1
  }
}
END { exit bad ? 1 : 0 }
' $files && echo "check-layers: every include points down ($(echo "$files" | wc -l) files)"
