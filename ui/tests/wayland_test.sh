#!/usr/bin/env bash
# wayland_test.sh PROGRAM ACTIVATION-TOKEN SLOW-FSYNC [SCREENSHOT]: runs the real program under headless
# sway without Xwayland, as a user who is not root (nobody, when the test runs as root), and
# expects: a native start with nothing on standard error; Space starting the search; a second
# copy started with a token from the compositor bringing the first window into focus over another
# window, and the keyboard with it; without Qt's Wayland plugin, a start through X11 (an Xvfb
# stands in for Xwayland) with nothing on standard error; the count saved when the compositor is
# killed during a search. Then under headless mutter as on GNOME, GTK's platform theme loaded:
# the count saved when mutter is killed during a search, and with the save held up on the disk,
# the end 5 s after the compositor's, saying so. Where Qt reconnects (Qt 6.6 on, with
# PYRAMONA_KWIN_WRAPPER naming kwin_wayland_wrapper), under KWin drawing no frame: the window at
# 250 × 75 with its button, and a KWin restart survived, the count saved at the loss and again at
# the close. Last, with no display at all, one clear line and exit status 1 with work.ini
# untouched.
set -euo pipefail
program=$1
token_client=$2
slow_fsync=$3
screenshot=${4:-}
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
for folder in first other noplugin gnome kde; do
    mkdir "$scratch/$folder"
    cp "$program" "$scratch/$folder/pyramona"
    printf '[Progress]\nCount=1000\n' >"$scratch/$folder/work.ini"
done
# The build folder may be one the test's user cannot enter.
cp "$token_client" "$scratch/activation_token"
token_client=$scratch/activation_token
cp "$(dirname "$0")/accessible.py" "$slow_fsync" "$scratch/gnome/"
cp "$(dirname "$0")/accessible.py" "$(dirname "$0")/kwin_script.py" "$token_client" "$scratch/kde/"
# A copy that finds Qt's plugins with all but the Wayland platform plugin, through a qt.conf
# beside it, as where qt6-wayland is not installed.
plugins=$(dirname "$(ldd "$program" | awk '$1 ~ /^libQt6Core/ { print $3 }')")/qt6/plugins
mkdir -p "$scratch/plugins/platforms"
for plugin in "$plugins"/*; do
    [[ $(basename "$plugin") == platforms ]] || ln -s "$plugin" "$scratch/plugins/"
done
for plugin in "$plugins"/platforms/*; do
    [[ $(basename "$plugin") == libqwayland* ]] || ln -s "$plugin" "$scratch/plugins/platforms/"
done
printf '[Paths]\nPlugins = %s\n' "$scratch/plugins" >"$scratch/noplugin/qt.conf"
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

# Without Qt's Wayland plugin the program starts through X11 (Xwayland on a desktop; an Xvfb
# here), and says nothing of the plugin it did not find.
exec 4< <(exec "${as_user[@]}" Xvfb -displayfd 5 -nolisten tcp 5>&1 2>/dev/null)
pids+=($!)  # Xvfb itself: setpriv and env exec it in the same process
read -r -t 10 xdisplay <&4 || fail "no Xvfb to stand in for Xwayland"
(cd "$scratch/noplugin" && exec "${as_user[@]}" "${session[@]}" DISPLAY=":$xdisplay" ./pyramona \
    2>"$scratch/noplugin.err") &
noplugin=$!
pids+=($noplugin)
on_x11() { grep -q libqxcb "/proc/$1/maps" && ! grep -q libqwayland "/proc/$1/maps"; }
within 200 on_x11 "$noplugin" || fail "without the Wayland plugin the program did not start on X11"
sleep 1
kill -TERM "$noplugin"
wait "$noplugin" || fail "the copy without the Wayland plugin did not end cleanly"
[[ ! -s $scratch/noplugin.err ]] ||
    fail "without the Wayland plugin, standard error: $(cat "$scratch/noplugin.err")"

# The compositor ends during a search, killed as by a crash or a restart of the desktop: the count
# reached is saved before the program ends.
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
# The program's own bound is 5 s; the wait, 12 s, leaves a busy machine its margin.
within 240 ended "$lost" || fail "the program still runs 12 s after the compositor ended"
count=$(sed -n 's/^Count=//p' "$scratch/first/work.ini")
((count > loaded)) || fail "the count reached when the compositor ended was not saved: $count"

# GNOME: headless mutter in a session bus of its own, with GNOME's desktop name, so that Qt loads
# its GTK platform theme, and with it GTK's own connection to the compositor, which ends the
# program itself as soon as the compositor goes. mutter takes no virtual keyboard: the search is
# started through the accessibility tree. gnome.sh SLOW: kills mutter during the search (with
# SLOW, the library of that name holding up every fsync of the program 10 s) and writes
# "STATUS MILLISECONDS", how the program ended and how long after the kill. With SLOW the end is
# the moment the program ends itself, which its last line marks: the kernel tears a process down
# in its threads' own time, and the last of them, the search at idle priority, gets none while
# other programs keep every processor busy (a loaded machine, seconds under AddressSanitizer).
{
    declare -f within searched
    cat <<'GNOME'
set -euo pipefail
slow=$1
mutter --headless --wayland --no-x11 --wayland-display=gnome-0 --virtual-monitor 1024x768 \
    >mutter.log 2>&1 &
mutter=$!
within 200 test -S "$XDG_RUNTIME_DIR/gnome-0" || { echo "mutter did not start" >result; exit 1; }
export WAYLAND_DISPLAY=gnome-0 XDG_CURRENT_DESKTOP=GNOME QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Under AddressSanitizer the library comes before the sanitizer's, which it then accepts.
held=()
[[ -n $slow ]] && held=(LD_PRELOAD="$PWD/$(basename "$slow")"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
env "${held[@]}" ./pyramona 2>pyramona.err &
program=$!
./accessible.py press pyramona Spustit || { echo "no button to press" >result; exit 1; }
if [[ -z $slow ]]; then
    within 600 searched "$program" || true
else
    sleep 1
fi
kill -KILL "$mutter"
killed=$(date +%s%N)
[[ -z $slow ]] || within 500 grep -q 'closing took too long$' pyramona.err || true
ended=$(date +%s%N)
status=0
wait "$program" || status=$?
[[ -n $slow ]] || ended=$(date +%s%N)
echo "$status $(((ended - killed) / 1000000))" >result
GNOME
} >"$scratch/gnome/gnome.sh"
session_run=$scratch/session-run
mkdir -m 700 "$session_run"
chown -R "$user" "$scratch/gnome" "$scratch/kde" "$session_run"
# in_session DESKTOP ARGS...: runs DESKTOP/DESKTOP.sh ARGS in a session bus and a runtime folder
# of its own, and prints the result it wrote.
in_session() {
    local desktop=$1
    shift
    rm -f "$scratch/$desktop/result"
    find "$session_run" -mindepth 1 -delete  # the sockets a killed compositor left
    (cd "$scratch/$desktop" && "${as_user[@]}" XDG_RUNTIME_DIR="$session_run" \
        timeout 90 dbus-run-session -- bash "$desktop.sh" "$@" >/dev/null 2>&1) || true
    cat "$scratch/$desktop/result" 2>/dev/null || echo "$desktop.sh did not finish"
}
gnome() { in_session gnome "$@"; }
loaded=$(sed -n 's/^Count=//p' "$scratch/gnome/work.ini")
# number VALUE: whether VALUE is a whole number.
number() { [[ $1 =~ ^[0-9]+$ ]]; }
read -r status took < <(gnome "") || true
# Ended by the loss, not by the program's own 5 s bound, which would say so.
number "$took" && ! grep -q 'closing took too long' "$scratch/gnome/pyramona.err" ||
    fail "under mutter: $status $took; $(cat "$scratch/gnome/pyramona.err")"
count=$(sed -n 's/^Count=//p' "$scratch/gnome/work.ini")
((count > loaded)) || fail "the count reached when mutter ended was not saved: $count"
# The held save would take 20 s (the file's fsync and its folder's): the 5 s bound ends the
# program first, with a margin for a machine busy with other tests.
read -r status took < <(gnome "$(basename "$slow_fsync")") || true
number "$status" && number "$took" && ((status == 1 && took >= 4000 && took < 12000)) ||
    fail "with the save held up, the end came $took ms after mutter's, status $status; standard error: $(cat "$scratch/gnome/pyramona.err")"
grep -q '^pyramona: the display went away and closing took too long$' \
    "$scratch/gnome/pyramona.err" || fail "standard error: $(cat "$scratch/gnome/pyramona.err")"
# GDK's own last line, which says why the display went, is written before the save is made.
grep -Eq 'Gdk.*(Error .*display|Lost connection)' "$scratch/gnome/pyramona.err" ||
    fail "GDK's last line is missing: $(cat "$scratch/gnome/pyramona.err")"

# KDE Plasma (where Qt reconnects, from Qt 6.6 on): KWin under kwin_wayland_wrapper, which keeps
# the socket and starts KWin again when it crashes, with QT_WAYLAND_RECONNECT set as a Plasma
# session sets it. This KWin has no Breeze decoration and leaves the frame to Qt. kde.sh writes
# what the accessibility tree shows before KWin is killed during the search ("before") and
# 10 s after ("after", and "later" 2.5 s on), and "STATUS SAVED FINAL": the program's status
# after a SIGTERM then, or "ended" when it did not live on, and the counts saved at the loss and
# at that end. Before that, a second start with no activation token (from a terminal) while a
# launcher's window has the focus: kde.sh writes its status to "second" and, to "windows", each
# window as KWin holds it afterwards, "CAPTION DEMANDS-ATTENTION ACTIVE".
if [[ -n ${PYRAMONA_KWIN_WRAPPER:-} ]]; then
    {
        declare -f within searched
        cat <<'KDE'
set -euo pipefail
# What KWin's scripts print goes to its log.
QT_LOGGING_RULES=kwin_scripting.debug=true "$1" --virtual --no-lockscreen --no-global-shortcuts \
    --width 1024 --height 768 >kwin.log 2>&1 &
wrapper=$!
# kwins: the KWins this script's wrapper started, its children; no other KWin is touched. Each
# is noted in the file kwins, for the test to check that it went.
kwins() { pgrep -P "$wrapper" -x kwin_wayland | tee -a kwins || true; }
# The wrapper starts KWin again whenever it ends: both go with this script, however it ends.
# It is stopped first, so that it starts none after the list is read.
trap 'kill -STOP "$wrapper" 2>/dev/null; kill -KILL "$wrapper" $(kwins) 2>/dev/null' EXIT
trap 'exit 1' TERM INT HUP
within 200 test -S "$XDG_RUNTIME_DIR/wayland-0" || { echo "kwin did not start" >result; exit 1; }
export WAYLAND_DISPLAY=wayland-0 QT_WAYLAND_RECONNECT=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
./pyramona 2>pyramona.err &
program=$!
./accessible.py press pyramona Spustit || { echo "no button to press" >result; exit 1; }
./accessible.py describe pyramona >before
# windows: each window as KWin holds it, "CAPTION DEMANDS-ATTENTION ACTIVE", through a script of
# its own whose lines carry a tag of their own in KWin's log (the clock's: a call in a pipeline
# changes no variable of the script's).
windows() {
    local tag=windows$(date +%s%N)
    cat >"$tag.js" <<SCRIPT
for (const w of workspace.windowList())
    print("$tag", w.caption.replace(/ /g, "_"), w.demandsAttention, w.active);
print("$tag", "end");
SCRIPT
    ./kwin_script.py "$tag.js" && within 100 grep -q "$tag end" kwin.log &&
        sed -n "s/^js: $tag \(.* .* .*\)$/\1/p" kwin.log
}
# The launcher: a small window that takes the focus, and keeps it while its input stays open.
mkfifo launcher
./activation_token <launcher >/dev/null &
exec 5>launcher
within 100 eval 'windows | grep -q "^launcher false true$"' || true
status=0
./pyramona 2>second.err || status=$?
echo "$status" >second
sleep 1
windows >windows || true
exec 5>&-
within 600 searched "$program" || true
kill -KILL $(kwins)
sleep 10
kill -0 "$program" 2>/dev/null || { echo "ended" >result; exit 0; }
saved=$(sed -n 's/^Count=//p' work.ini)
./accessible.py describe pyramona >after || true
sleep 2.5
./accessible.py describe pyramona >later || true
kill -TERM "$program"
status=0
wait "$program" || status=$?
echo "$status $saved $(sed -n 's/^Count=//p' work.ini)" >result
KDE
    } >"$scratch/kde/kde.sh"
    # frame FILE: "WIDTH HEIGHT" of the window the accessibility tree showed; button FILE: the
    # bottom edge of the button; count FILE: the count shown.
    frame() { awk '$1 == "frame" { print $4, $5; exit }' "$1"; }
    button() { awk '$1 ~ /button$/ { print $3 + $5; exit }' "$1"; }
    count() { awk '$1 == "label" && $NF ~ /^[0-9]+$/ { print $NF; exit }' "$1"; }
    read -r status saved final < <(in_session kde "$PYRAMONA_KWIN_WRAPPER") || true
    # No KWin of the KDE run outlives it: kde.sh's trap ends the wrapper and the KWins it
    # started, which kde.sh noted. One that is killed may take a moment to go, and stays a
    # zombie where nothing reaps it, which is gone.
    live_kwins() {
        local pid
        for pid in $(sort -u "$scratch/kde/kwins" 2>/dev/null); do
            [[ $(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) =~ ^[^ZX]$ ]] && echo "$pid"
        done
        return 0
    }
    [[ -s $scratch/kde/kwins ]] || fail "kde.sh saw no KWin of its wrapper's"
    # A killed KWin's memory is torn down in its own time, seconds on a busy machine: 30 s.
    within 600 test -z "$(live_kwins)" ||
        fail "a KWin outlived the KDE run: $(live_kwins | paste -sd, | xargs -r ps -o pid=,stat=,args= -p)"
    [[ $(cat "$scratch/kde/second" 2>/dev/null) == 0 ]] ||
        fail "under KWin the second start: $(cat "$scratch/kde/second" "$scratch/kde/second.err")"
    # Where KWin keeps the focus with the launcher (Debian 13), the window demands attention; a
    # KWin that gives it the focus all the same (Debian testing) leaves nothing to ask for.
    grep -Eq '^Pyramona (true false|false true)$' "$scratch/kde/windows" ||
        fail "brought forward without a token under KWin, the window neither took the focus nor asked for attention: $(cat "$scratch/kde/windows")"
    [[ $(frame "$scratch/kde/before") == "250 75" ]] ||
        fail "under KWin drawing no frame the window was $(frame "$scratch/kde/before")"
    (($(button "$scratch/kde/before") <= 75)) || fail "under KWin the button lay outside the window"
    [[ $status == 0 ]] || fail "KWin's restart: $status $saved $final; $(cat "$scratch/kde/pyramona.err")"
    [[ $(frame "$scratch/kde/after") == "250 75" ]] ||
        fail "after KWin's restart the window was '$(frame "$scratch/kde/after")'"
    number "$(count "$scratch/kde/after")" && number "$(count "$scratch/kde/later")" &&
        (($(count "$scratch/kde/later") > $(count "$scratch/kde/after"))) ||
        fail "after KWin's restart the count did not refresh"
    number "$saved" && ((saved > 1000)) || fail "the count was not saved at KWin's loss: $saved"
    number "$final" && ((final > saved)) || fail "the close after KWin's restart saved $final"
fi

# No display of either kind: one clear line, status 1, and work.ini as it was.
before=$(cat "$scratch/other/work.ini")
status=0
(cd "$scratch/other" && "${as_user[@]}" ./pyramona 2>"$scratch/none.err" >/dev/null) || status=$?
[[ $status -eq 1 ]] || fail "with no display the status was $status"
[[ $(wc -l <"$scratch/none.err") -eq 1 ]] && grep -q '^pyramona: cannot open a window' "$scratch/none.err" ||
    fail "with no display standard error held: $(cat "$scratch/none.err")"
[[ $(cat "$scratch/other/work.ini") == "$before" ]] || fail "with no display work.ini changed"
echo "wayland test: passed"
