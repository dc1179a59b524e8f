#!/usr/bin/env bash
# Building `velmora`, all that scripts/run builds of it, makes everything the program loads or
# serves from beside itself at run time: a part left to another target is missing after the
# run command and fails only when a user reaches for it.
source "$(dirname "$0")/lib.sh"

build=${VELMORA_BUILD_DIR:-$repo/build}
[ -f "$build/build.ninja" ] || skip "no build tree in $build"
command -v ninja >/dev/null || skip "ninja is not installed"

commands=$(ninja -C "$build" -t commands velmora)
while IFS='|' read -r what pattern; do
  grep -Eq -- "$pattern" <<<"$commands" || fail "building velmora does not make $what"
done <<'CASES'
the desktop window|-o velmora-window( |$)
the command line and loopback program|-o velmora-cli( |$)
the thumbnail module|-o velmora-thumbs\.so
the cloud module|-o velmora-http\.so
the keyring module|-o velmora-keyring\.so
the package module|-o velmora-zip\.so
the cutout model and runtime|cutout-files\.mjs [^ ]*/bgremoval( |$)
CASES
finish
