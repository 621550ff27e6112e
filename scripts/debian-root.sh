# Sourced: a fresh minimal Debian system in a folder, for what must not touch this machine's own
# installed packages (a release other than this one, an autopkgtest). Takes root.
#   debian_root_make SUITE   makes one (the base kept as a tarball for a day) and sets
#                            DEBIAN_ROOT to its folder, with /proc, /sys and /dev bound in
#   debian_root_run CMD...   runs CMD in it as root, with a clean environment
#   debian_root_remove       ends every process left in it (where debian_root_run entered
#                            it), unmounts and removes it
# The mirror is the one the machine's apt sources name for the machine's own release.

DEBIAN_ROOT=

debian_root_make() {
    local suite=$1 mirror script base cache=/var/cache/pyramona-ci fresh
    mirror=$(. /etc/os-release && apt-get indextargets --format '$(REPO_URI) $(RELEASE)' |
        awk -v release="$VERSION_CODENAME" '$2 == release { print $1; exit }')
    [[ -n $mirror ]] || { echo "debian root: no Debian mirror in the apt sources" >&2; return 1; }
    if ! command -v debootstrap >/dev/null; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap \
            >/dev/null || return 1
    fi
    # debootstrap has no script of its own for a release newer than itself: unstable's fits.
    script=$suite
    [[ -e /usr/share/debootstrap/scripts/$suite ]] || script=sid
    base=$cache/$suite-minbase.tar
    mkdir -p "$cache"
    if [[ -z $(find "$base" -mmin -1440 2>/dev/null) ]]; then
        echo "debian root: making a minimal $suite from $mirror"
        fresh=$(mktemp -d)
        if ! debootstrap --variant=minbase "$suite" "$fresh" "$mirror" \
            "/usr/share/debootstrap/scripts/$script" >"$cache/$suite.log" 2>&1; then
            tail -n 20 "$cache/$suite.log" >&2
            rm -rf --one-file-system "$fresh"
            return 1
        fi
        tar -C "$fresh" -cf "$base.new" . && mv "$base.new" "$base"
        rm -rf --one-file-system "$fresh"
    fi
    DEBIAN_ROOT=$(mktemp -d)
    tar -C "$DEBIAN_ROOT" -xf "$base" || return 1
    chmod 755 "$DEBIAN_ROOT"
    local folder
    for folder in proc sys dev; do
        mount --rbind "/$folder" "$DEBIAN_ROOT/$folder" && mount --make-rslave "$DEBIAN_ROOT/$folder" ||
            return 1
    done
    cp /etc/resolv.conf "$DEBIAN_ROOT/etc/resolv.conf"
    # The archive may be a snapshot that is not refreshed for a while, whose Release file for
    # testing or unstable is then past its Valid-Until date: a system of either (as its Release
    # file names it) accepts that, and no other. A stable release's stays checked.
    local suite_of
    suite_of=$(sed -n 's/^Suite: //p' "$DEBIAN_ROOT"/var/lib/apt/lists/*_Release 2>/dev/null |
        head -n 1)
    if [[ $suite_of == testing || $suite_of == unstable ]]; then
        echo 'Acquire::Check-Valid-Until "false";' >"$DEBIAN_ROOT/etc/apt/apt.conf.d/99pyramona"
    fi
}

debian_root_run() {
    # Marks the system as entered: only then can a process of its own be running.
    : >"$DEBIAN_ROOT/.entered"
    chroot "$DEBIAN_ROOT" env -i HOME=/root TERM=dumb LANG=C.UTF-8 CI="${CI:-}" \
        DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

debian_root_remove() {
    [[ -n $DEBIAN_ROOT && -d $DEBIAN_ROOT ]] || return 0
    local pids proc _
    # A system nothing was run in has no process to end: the machine's are not looked at.
    for _ in 1 2 3 4 5; do
        [[ -e $DEBIAN_ROOT/.entered ]] || break
        pids=()
        # A process is in the system when its root is the system's folder: compared by the
        # file itself (-ef), with no command started for each process, which under an emulator
        # took a minute for a machine's 220 processes.
        for proc in /proc/[0-9]*; do
            [[ $proc/root -ef $DEBIAN_ROOT ]] && pids+=("${proc#/proc/}")
        done
        [[ ${#pids[@]} -eq 0 ]] && break
        kill -KILL "${pids[@]}" 2>/dev/null || true
        sleep 1
    done
    # The kernel writes a blank, a tab, a line's end and a backslash in a mount point as \040,
    # \011, \012 and \134: every backslash there begins such an octal escape, which %b reads
    # once it has a 0 before it. The mounts are listed parents first, so they go in reverse.
    local targets=() target index failed=0
    while read -r _ target _; do
        printf -v target '%b' "${target//\\/\\0}"
        [[ $target == "$DEBIAN_ROOT"/* ]] && targets+=("$target")
    done </proc/self/mounts
    for ((index = ${#targets[@]} - 1; index >= 0; index--)); do
        umount "${targets[index]}" 2>/dev/null || umount -l "${targets[index]}" || failed=1
    done
    # What is still mounted is never entered: its files are the machine's own.
    rm -rf --one-file-system "$DEBIAN_ROOT" || failed=1
    DEBIAN_ROOT=
    return "$failed"
}
