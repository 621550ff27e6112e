#!/usr/bin/env bash
# run_as_nobody.sh EXECUTABLE ARGS...: runs a copy of EXECUTABLE as the user nobody, from a
# temporary folder of its own, whatever folder the original lies in (nobody may not be able to
# enter it: a private temporary folder, /root).
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
chmod 755 "$folder"
cp "$1" "$folder/"
mkdir "$folder/tmp"
chown nobody "$folder/tmp"
program="$folder/$(basename "$1")"
shift
# The leak checker's suppression file lies in the checkout too; these tests need none.
unset LSAN_OPTIONS
cd "$folder"
TMPDIR="$folder/tmp" exec runuser -u nobody -- "$program" "$@"
