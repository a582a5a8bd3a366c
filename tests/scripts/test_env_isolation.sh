#!/usr/bin/env bash
# Two scripts/test-env runs at once keep their keyrings apart, and neither
# reads nor writes the home folder it was started from.
#   usage: test_env_isolation.sh PATH/TO/scripts/test-env
set -euo pipefail
test_env="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

home="$work/home"
mkdir -p "$home/.local/share/keyrings" "$home/.config"
printf 'planted keyring\n' >"$home/.local/share/keyrings/login.keyring"
listing() { (cd "$home" && find . -printf '%p %s %T@\n' | sort); }
before="$(listing)"

# Each run stores its own value under the same attributes, waits until the
# other has stored too, then must read back its own value.
one_run() {
  local tag="$1" other="$2"
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    "$test_env" bash -c '
      set -eu
      tag="$1"; other="$2"; work="$3"; home="$4"
      if [ -z "${BRINDLOW_TEST_KEYRING:-}" ]; then touch "$work/$tag.skip" "$work/$tag.stored"; exit 0; fi
      case "$HOME" in "$home"*) echo "run $tag kept the outer HOME" >&2; exit 1;; esac
      printf "%s" "$tag" | secret-tool store --label=isolation service brindlow-test-env-isolation account shared
      touch "$work/$tag.stored"
      for _ in $(seq 1 600); do [ -e "$work/$other.stored" ] && break; sleep 0.1; done
      got="$(secret-tool lookup service brindlow-test-env-isolation account shared)"
      [ "$got" = "$tag" ] || { echo "run $tag read \"$got\"" >&2; exit 1; }
    ' isolation "$tag" "$other" "$work" "$home" >"$work/$tag.log" 2>&1
}

one_run first second &
first_pid=$!
one_run second first &
second_pid=$!
status=0
wait "$first_pid" || { echo "first run failed:"; cat "$work/first.log"; status=1; }
wait "$second_pid" || { echo "second run failed:"; cat "$work/second.log"; status=1; }

if [ -e "$work/first.skip" ] || [ -e "$work/second.skip" ]; then
  echo "gnome-keyring did not start under scripts/test-env: nothing to compare"
  exit 77
fi
after="$(listing)"
if [ "$before" != "$after" ]; then
  echo "the outer home changed:"
  diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") || true
  status=1
fi
exit "$status"
