#!/usr/bin/env bash
# isolated.sh COMMAND ARGS...: runs COMMAND with a home and XDG base folders of its own (HOME,
# XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR), made for
# this run and removed after it, so that no test reads, writes or leaves anything in the folders
# of the user who runs it. Ends with COMMAND's exit status.
set -uo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pyramona-test.XXXXXX") || exit 1
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
# A test killed at its timeout (ctest sends SIGKILL, which no trap sees) takes this script with
# it: a watcher in a session of its own, holding none of the test's output, removes the folder
# once this script has gone.
setsid sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
    chmod -R u+rwx "$2" 2>/dev/null; rm -rf "$2"' watcher "$$" "$scratch" \
    </dev/null >/dev/null 2>&1 &
mkdir -m 700 "$scratch/home" "$scratch/runtime"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_STATE_HOME=$HOME/.local/state
export XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
"$@"
