# Sourced by tests that need an X server of their own.
#
# start_xvfb FOLDER: starts Xvfb (1024x768, 24 bits, no TCP) on a display it picks itself, its
# log in FOLDER/xvfb.log; sets xvfb_pid and xvfb_display (":N"). Waits up to 10 s for the
# display; returns 1 if Xvfb gives none, the log then saying why.
start_xvfb() {
    local folder=$1 _
    # A display file left by an earlier server of the test's would be read before the new one
    # writes it.
    rm -f "$folder/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$folder/display" \
        2>"$folder/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s $folder/display ]] && break
        sleep 0.1
    done
    [[ -s $folder/display ]] || return 1
    xvfb_display=:$(head -n 1 "$folder/display")
}
