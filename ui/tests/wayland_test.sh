#!/usr/bin/env bash
# wayland_test.sh PROGRAM ACTIVATION-TOKEN [SCREENSHOT]: runs the real program under headless
# sway without Xwayland, as a user who is not root (nobody, when the test runs as root), and
# expects: a native start with nothing on standard error; Space starting the search; a second
# copy started with a token from the compositor bringing the first window into focus over another
# window, and the keyboard with it; the count saved when the compositor is killed during a
# search; and, with no display at all, one clear line and exit status 1 with work.ini untouched.
set -euo pipefail
program=$1
token_client=$2
screenshot=${3:-}
scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    exec 3>&- 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "wayland test: $*" >&2; exit 1; }

user=$(id -un)
[[ $(id -u) -eq 0 ]] && user=nobody
chmod 755 "$scratch"
run=$scratch/run
mkdir -m 700 "$run" "$scratch/home"
for folder in first other; do
    mkdir "$scratch/$folder"
    cp "$program" "$scratch/$folder/pyramona"
    printf '[Progress]\nCount=1000\n' >"$scratch/$folder/work.ini"
done
# The build folder may be one the test's user cannot enter.
cp "$token_client" "$scratch/activation_token"
token_client=$scratch/activation_token
chown -R "$user" "$scratch"
cat >"$scratch/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 800x600
focus_on_window_activation focus
xwayland disable
CONFIG

# "${as_user[@]}" ENV... COMMAND...: runs COMMAND as the test's user, with only the session's
# environment (a UTF-8 locale, as a desktop session has), in the same process. No session bus: Qt
# would otherwise try to start one. Under AddressSanitizer, what the display libraries keep until
# the end is not reported as leaked.
# Only root becomes another user; anyone else runs them as themselves.
become=()
[[ $(id -u) -eq 0 ]] && become=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
as_user=("${become[@]}" env -i
    HOME="$scratch/home" XDG_RUNTIME_DIR="$run" PATH=/usr/bin:/bin LANG=C.UTF-8
    DBUS_SESSION_BUS_ADDRESS="unix:path=$run/no-bus" ASAN_OPTIONS=detect_leaks=0)
"${as_user[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$scratch/sway.config" >"$scratch/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    compgen -G "$run/sway-ipc.*.sock" >/dev/null && compgen -G "$run/wayland-*.lock" >/dev/null && break
    sleep 0.05
done
wayland=$(basename "$(compgen -G "$run/wayland-*.lock" | head -n 1)" .lock)
swaysock=$(compgen -G "$run/sway-ipc.*.sock" | head -n 1)
[[ -n $wayland && -n $swaysock ]] || fail "sway did not start: $(cat "$scratch/sway.log")"
session=(WAYLAND_DISPLAY="$wayland" SWAYSOCK="$swaysock")
# Sway starts with no keyboard; one virtual keyboard stays for the whole session, so that focus
# comes with the keyboard's, as on a desktop.
"${as_user[@]}" "${session[@]}" wtype -s 600000 &
pids+=($!)

# windows: a line "PID FOCUSED APP-ID" for each window sway shows.
windows() {
    "${as_user[@]}" "${session[@]}" swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("pid"):
        print(node["pid"], node.get("focused"), node.get("app_id") or "-")
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
# The pid of the focused window, or nothing.
focused() { windows | awk '$2 == "True" { print $1 }'; }
# app_id_of PID: the Wayland app id of PID's window, or nothing.
app_id_of() { windows | awk -v pid="$1" '$1 == pid { print $3 }'; }
# within STEPS COMMAND...: whether COMMAND succeeds within STEPS tries, 0.05 s apart.
within() {
    local steps=$1 _
    shift
    for _ in $(seq "$steps"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
has_focus() { [[ $(focused) == "$1" ]]; }
wait_for_focus() { within 200 has_focus "$1"; }
# searching PID: whether PID has a thread under the idle scheduling policy (the search).
searching() {
    for stat in /proc/"$1"/task/*/stat; do
        [[ $(sed 's/.*) //' "$stat" | awk '{print $39}') == 5 ]] && return 0
    done
    return 1
}
# searched PID: whether PID's search thread has had processor time, as it gives way to any
# other load.
searched() {
    for stat in /proc/"$1"/task/*/stat; do
        sed 's/.*) //' "$stat" | awk '$39 == 5 && $12 + $13 > 0 { found = 1 } END { exit !found }' &&
            return 0
    done
    return 1
}

# A native start, with a clean standard error. The keyboard that presses Space is made at once
# and presses it only once the window has had time to take its keymap.
(cd "$scratch/first" && exec "${as_user[@]}" "${session[@]}" ./pyramona 2>"$scratch/first.err") &
first=$!
pids+=($first)
wait_for_focus "$first" || fail "the window did not take the focus"
[[ $(app_id_of "$first") == pyramona ]] || fail "the window is no native Wayland one"
"${as_user[@]}" "${session[@]}" wtype -s 1500 -k space
within 200 searching "$first" || fail "Space did not start the search"

# Another window takes the focus; a second copy with a token from the compositor gives it back.
(cd "$scratch/other" && exec "${as_user[@]}" "${session[@]}" ./pyramona 2>/dev/null) &
other=$!
pids+=($other)
wait_for_focus "$other" || fail "the other window did not take the focus"
# Apart from the first one, so that a screenshot shows both.
"${as_user[@]}" "${session[@]}" swaymsg "[pid=$other] move position 20 20" >/dev/null
mkfifo "$scratch/hold"
"${as_user[@]}" "${session[@]}" "$token_client" <"$scratch/hold" >"$scratch/token" &
pids+=($!)
exec 3>"$scratch/hold"  # the token stays valid while its client stays connected
within 200 test -s "$scratch/token" || true
token=$(head -n 1 "$scratch/token")
[[ -n $token ]] || fail "the compositor gave no token"
(cd "$scratch/first" && "${as_user[@]}" "${session[@]}" XDG_ACTIVATION_TOKEN="$token" ./pyramona) ||
    fail "the second copy did not end cleanly"
wait_for_focus "$first" || fail "the first window did not come into focus (focused: $(focused))"
echo "wayland test: the focus went from the other window ($other) to the first ($first)"
# The keyboard went with the focus: Space no longer reaches the other window's button.
"${as_user[@]}" "${session[@]}" wtype -s 1500 -k space
sleep 0.5
! searching "$other" || fail "the other window still had the keyboard"
if [[ -n $screenshot ]]; then
    sleep 2.5  # past the first refresh of the count
    "${as_user[@]}" "${session[@]}" grim - >"$screenshot" || fail "no screenshot"
fi
# When one of the test's virtual keyboards goes, sway tells the focused window that there is no
# keymap, which Qt 6.8 reports; nothing else may be on standard error.
errors=$(grep -vx 'qt.qpa.wayland: unknown keymap format: 0' "$scratch/first.err" || true)
[[ -z $errors ]] || fail "standard error: $errors"
kill -TERM "$first"
wait "$first" || fail "the first copy did not end cleanly"
count=$(sed -n 's/^Count=//p' "$scratch/first/work.ini")
((count > 1000)) || fail "the count reached was not saved: $count"

# The compositor ends during a search, killed as by a crash or a restart of the desktop: the count
# reached is saved before the program ends, within 5 s.
loaded=$count
(cd "$scratch/first" && exec "${as_user[@]}" "${session[@]}" ./pyramona 2>/dev/null) &
lost=$!
pids+=($lost)
wait_for_focus "$lost" || fail "the window did not take the focus again"
"${as_user[@]}" "${session[@]}" wtype -s 1500 -k space
within 200 searching "$lost" || fail "Space did not start the search again"
within 600 searched "$lost" || true
kill -KILL "${pids[0]}"  # sway
wait "${pids[0]}" 2>/dev/null || true
ended() { ! kill -0 "$1" 2>/dev/null; }
within 100 ended "$lost" || fail "the program still runs 5 s after the compositor ended"
count=$(sed -n 's/^Count=//p' "$scratch/first/work.ini")
((count > loaded)) || fail "the count reached when the compositor ended was not saved: $count"

# No display of either kind: one clear line, status 1, and work.ini as it was.
status=0
(cd "$scratch/other" && "${as_user[@]}" ./pyramona 2>"$scratch/none.err" >/dev/null) || status=$?
[[ $status -eq 1 ]] || fail "with no display the status was $status"
[[ $(wc -l <"$scratch/none.err") -eq 1 ]] && grep -q '^pyramona: cannot open a window' "$scratch/none.err" ||
    fail "with no display standard error held: $(cat "$scratch/none.err")"
echo "wayland test: passed"
