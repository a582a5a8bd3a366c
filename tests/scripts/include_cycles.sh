#!/usr/bin/env bash
# scripts/include-cycles on small trees of the product's shape: each kind of
# fault it must see (a folder and its sub-folder including each other, a
# feature including its sibling, an include up the layers) is reported with
# the include that makes it, and a tree whose sub-folders include only their
# parent's own files and lower layers passes.
# usage: include_cycles.sh CHECKER
set -euo pipefail
CHECKER="$1"
WORK="$(mktemp -d /tmp/brindlow-include-cycles.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# tree NAME FILE=INCLUDES... : a tree with scripts/layers "common feature"
# and each FILE (under src/) including the space-separated INCLUDES.
tree() {
  local root="$WORK/$1"; shift
  mkdir -p "$root/scripts"
  printf 'common\nfeature\n' >"$root/scripts/layers"
  for entry in "$@"; do
    local file="${entry%%=*}" includes="${entry#*=}"
    mkdir -p "$root/src/$(dirname "$file")"
    : >"$root/src/$file"
    for inc in $includes; do echo "#include \"$inc\"" >>"$root/src/$file"; done
  done
  echo "$root"
}

# expect NAME STATUS PATTERN... : the checker's output on tree NAME holds
# each PATTERN (a fixed string) and it exits with STATUS.
expect() {
  local name="$1" status="$2"; shift 2
  local out rc=0
  out="$(python3 "$CHECKER" --root "$WORK/$name" 2>&1)" || rc=$?
  [ "$rc" = "$status" ] || fail "$name: exit $rc, expected $status: $out"
  for pattern in "$@"; do
    grep -qF -- "$pattern" <<<"$out" || fail "$name: no '$pattern' in: $out"
  done
}

tree clean \
  common/result.h= \
  common/json/codec.h=common/result.h \
  feature/base.h=common/json/codec.h \
  feature/one/a.h=feature/base.h \
  feature/two/b.h="feature/base.h common/result.h" >/dev/null
expect clean 0

tree parent_child \
  common/result.h= \
  feature/recorder.h=feature/vad/silero.h \
  feature/vad/silero.h=feature/detector.h \
  feature/detector.h= >/dev/null
expect parent_child 1 "parent-child cycle: src/feature and src/feature/vad include each other" \
  "src/feature/recorder.h -> src/feature/vad/silero.h" "src/feature/vad/silero.h -> src/feature/detector.h"

# A grandchild that includes its grandparent's own files while they include
# a file of its parent is a cycle between the grandparent and that child.
tree deep_cycle \
  common/result.h= \
  feature/manager.h=feature/backend/types/hotkey.h \
  feature/backend/types/hotkey.h=feature/error.h \
  feature/error.h= >/dev/null
expect deep_cycle 1 "parent-child cycle: src/feature and src/feature/backend include each other"

tree sideways \
  common/result.h= \
  feature/notes/commands.h=feature/meetings/ai.h \
  feature/meetings/ai.h=common/result.h >/dev/null
expect sideways 1 "include sideways: src/feature/notes includes its sibling src/feature/meetings" \
  "src/feature/notes/commands.h -> src/feature/meetings/ai.h"

# Sideways at a deeper level too, between two children of a sub-folder.
tree deep_sideways \
  common/result.h= \
  feature/backend/key_codes/keycode.h=feature/backend/types/key.h \
  feature/backend/types/key.h= >/dev/null
expect deep_sideways 1 "include sideways: src/feature/backend/key_codes includes its sibling src/feature/backend/types"

# Two top-level folders are layers, not siblings: common -> feature is up.
tree upward \
  common/result.h=feature/base.h \
  feature/base.h= >/dev/null
expect upward 1 "include up: src/common includes src/feature, listed after it"

# And the product's own tree has none of them.
python3 "$CHECKER" >/dev/null || fail "the product's tree has include faults: $(python3 "$CHECKER")"
echo "every kind of include fault is seen, and the product's tree has none"
