#!/usr/bin/env bash
# `make install` as a person runs it with a PREFIX of their own: the launcher
# on PATH under PREFIX/bin starts the installed program (not the build's),
# and the menu entry starts it by its whole path and names an icon that is
# there. usage: install_layout.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
PREFIX="$(mktemp -d /tmp/brindlow-install.XXXXXX)"
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
[ -x "$PREFIX/bin/brindlow" ] || fail "no launcher at $PREFIX/bin/brindlow"
for f in brindlow brindlow-app libonnxruntime.so.1 resources/models/silero_vad_v4.onnx resources/model_catalog.json; do
  [ -e "$PREFIX/lib/brindlow/$f" ] || fail "$f is not installed beside the program"
done
# The launcher runs the program beside its real file, so a copy of the build
# may go away: the installed one starts without it.
help="$(env -u DISPLAY "$PREFIX/bin/brindlow" --help)" || fail "the installed launcher did not start the program"
grep -q -- "--toggle-transcription" <<<"$help" || fail "the installed program's help lacks --toggle-transcription"

entry="$PREFIX/share/applications/brindlow.desktop"
[ -f "$entry" ] || fail "no menu entry"
grep -qx "Exec=$PREFIX/bin/brindlow %u" "$entry" || fail "the menu entry does not start $PREFIX/bin/brindlow: $(grep Exec "$entry")"
grep -qx "Icon=brindlow" "$entry" || fail "the menu entry names no icon"
[ -f "$PREFIX/share/icons/hicolor/22x22/apps/brindlow.png" ] || fail "the icon the entry names is not installed"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "the menu entry is not valid"; fi
echo "installed and started from $PREFIX"
