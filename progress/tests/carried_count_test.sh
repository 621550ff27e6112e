#!/usr/bin/env bash
# carried_count_test.sh DISK LINUX_TOOL WINDOWS_TOOL...: one work.ini carried between the Linux
# and the Windows programs, as in a folder that holds both beside it. LINUX_TOOL is the Linux
# build's count_tool, WINDOWS_TOOL the command that runs the Windows build's (Wine, its prefix,
# count_tool.exe). For every case, one tool saves, the other loads that count and saves the next,
# the first loads it back; the file must then hold exactly the bytes expected (the other lines as
# they stood, the line endings and the mark kept), and no temporary file may be left beside it.
#
# DISK is where the folder lies: "Disk", a folder of the test's own on the build's disk; "Fat32"
# or "Exfat", an image of that file system on a loop device, mounted as a desktop mounts a stick
# (yours, in UTF-8; for FAT32 also shortname=mixed and flush, as udisks does). That needs root,
# the file system's mkfs (Debian's dosfstools, exfatprogs), a loop device and the kernel's file
# system, or where the kernel has none, its FUSE one (fusefat, exfat-fuse) and /dev/fuse; the
# case skips, saying so, where one is missing. On the stick it also prints what a save costs
# there against one on the build's disk, and which system calls of the Linux save fail there
# (with strace, where it is installed): figures for the reader, not checks.
set -euo pipefail
disk=$1
linux_tool=$2
shift 2
windows_tool=("$@")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pyramona-carried.XXXXXX")
mounted=""
loop=""
cleanup() {
    if [[ -n $mounted ]]; then
        umount "$mounted" || umount -l "$mounted"
    fi
    [[ -z $loop ]] || losetup -d "$loop"
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The Windows tool reaches a Unix path through Wine's drive Z:, the Unix root.
windows_path() {
    local path=$1
    printf 'Z:%s' "${path//\//\\}"
}

# run_tool SIDE COMMAND FILE [COUNT]: the tool of SIDE (linux or windows), its output without
# the CRs of Windows' console.
run_tool() {
    local side=$1 command=$2 file=$3
    shift 3
    if [[ $side == linux ]]; then
        "$linux_tool" "$command" "$file" "$@"
    else
        "${windows_tool[@]}" "$command" "$(windows_path "$file")" "$@" | tr -d '\r'
    fi
}

other_side() {
    [[ $1 == linux ]] && echo windows || echo linux
}

# Every line of the table: the case's name, the side that saves first, the bytes the file starts
# with ("none": no file), the bytes it must end with, as printf's %b reads them. A new file ends
# its lines as the system that makes it does: LF on Linux, CRLF on Windows.
cases=(
    "a new file, Linux first|linux|none|[Progress]\nCount=102\n"
    "a new file, Windows first|windows|none|[Progress]\r\nCount=102\r\n"
    "a header without ], Windows first|windows|[Progress   \r\nCount=7\r\n|[Progress   \r\nCount=102\r\n"
    "text after the header's first ], Linux first|linux|[Progress]whoops]\nCount=7\n|[Progress]whoops]\nCount=102\n"
    "an LF file from Linux|linux|[Progress]\nCount=7\n|[Progress]\nCount=102\n"
    "a CRLF file with other sections and comments, Windows first|windows|; kept\r\n[Other]\r\nA=1\r\n\r\n[Progress]\r\n# note\r\nCount=7\r\nB=2\r\n[Last]\r\n; end\r\nC=3\r\n|; kept\r\n[Other]\r\nA=1\r\n\r\n[Progress]\r\n# note\r\nCount=102\r\nB=2\r\n[Last]\r\n; end\r\nC=3\r\n"
    "a CRLF file with other sections and comments, Linux first|linux|[Other]\r\nA=1\r\n; note\r\n[Progress]\r\nCount = 7 \r\n|[Other]\r\nA=1\r\n; note\r\n[Progress]\r\nCount = 102 \r\n"
    "a CRLF file without the section|windows|[Other]\r\nA=1\r\n|[Other]\r\nA=1\r\n[Progress]\r\nCount=102\r\n"
    "a UTF-8-marked file|linux|\xEF\xBB\xBF[Progress]\r\nCount=500\r\n|\xEF\xBB\xBF[Progress]\r\nCount=102\r\n"
    "a UTF-8-marked file with Czech letters|windows|\xEF\xBB\xBF; P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD\n[Progress]\nCount=500\n|\xEF\xBB\xBF; P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD\n[Progress]\nCount=102\n"
)

# carry FOLDER NAME FIRST START EXPECTED: one case of the table, in a folder of its own in FOLDER.
carry() {
    local name=$2 first=$3 start=$4 expected=$5
    local second folder loaded
    second=$(other_side "$first")
    folder=$(mktemp -d "$1/case.XXXXXX")
    local file=$folder/work.ini
    [[ $start == none ]] || printf '%b' "$start" >"$file"
    run_tool "$first" save "$file" 101 || fail "$name: the $first save of 101"
    loaded=$(run_tool "$second" load "$file") || true
    [[ $loaded == 101 ]] || fail "$name: $second loaded '$loaded' after $first saved 101"
    run_tool "$second" save "$file" 102 || fail "$name: the $second save of 102"
    loaded=$(run_tool "$first" load "$file") || true
    [[ $loaded == 102 ]] || fail "$name: $first loaded '$loaded' after $second saved 102"
    printf '%b' "$expected" >"$scratch/expected"
    if ! cmp -s "$file" "$scratch/expected"; then
        fail "$name: the file holds $(od -An -c "$file" | tr -s ' \n' ' ')" \
            "instead of $(od -An -c "$scratch/expected" | tr -s ' \n' ' ')"
    fi
    local left
    left=$(cd "$folder" && ls -A)
    [[ $left == work.ini ]] || fail "$name: the folder holds $(echo "$left" | tr '\n' ' ')"
}

run_cases() {
    local folder=$1 row name first start expected
    for row in "${cases[@]}"; do
        IFS='|' read -r name first start expected <<<"$row"
        carry "$folder" "$name" "$first" "$start" "$expected"
    done
}

skip() {
    echo "SKIPPED: the $disk case needs $*"
    exit 0
}

# Mounts a new image of DISK's file system at $scratch/stick, or skips saying what is missing.
mount_stick() {
    local mkfs fs options fuse package
    if [[ $disk == Fat32 ]]; then
        mkfs=(mkfs.vfat -F 32 -n PYRAMONA) fs=vfat fuse=fusefat package=dosfstools
        options="uid=$(id -u),gid=$(id -g),shortname=mixed,utf8,flush"
    else
        mkfs=(mkfs.exfat -L PYRAMONA) fs=exfat fuse=mount.exfat-fuse package=exfatprogs
        options="uid=$(id -u),gid=$(id -g),iocharset=utf8"
    fi
    [[ $(id -u) == 0 ]] || skip "root, to mount a loop device"
    command -v "${mkfs[0]}" >/dev/null || skip "${mkfs[0]} (Debian's $package)"
    truncate -s 64M "$scratch/stick.img"
    "${mkfs[@]}" "$scratch/stick.img" >/dev/null
    mkdir "$scratch/stick"
    local refused
    if refused=$(mount -t "$fs" -o "loop,$options" "$scratch/stick.img" "$scratch/stick" 2>&1); then
        echo "NOTE: the stick is mounted by the kernel's $fs"
        mounted=$scratch/stick
        return
    fi
    refused=$(echo "$refused" | head -n 1)
    command -v "$fuse" >/dev/null && [[ -w /dev/fuse ]] ||
        skip "a loop device and the kernel's $fs, or $fuse and /dev/fuse; mount said: $refused"
    if [[ $fs == vfat ]]; then
        fusefat -o rw+ "$scratch/stick.img" "$scratch/stick" >"$scratch/fuse.log" 2>&1 ||
            skip "a mount by fusefat, which said: $(head -n 1 "$scratch/fuse.log")"
    else
        # exfat-fuse mounts a block device alone.
        loop=$(losetup -f --show "$scratch/stick.img" 2>"$scratch/fuse.log") ||
            skip "a loop device; losetup said: $(head -n 1 "$scratch/fuse.log")"
        mount.exfat-fuse -o "$options" "$loop" "$scratch/stick" >"$scratch/fuse.log" 2>&1 ||
            skip "a mount by exfat-fuse, which said: $(head -n 1 "$scratch/fuse.log")"
    fi
    echo "NOTE: the kernel has no $fs ($refused); the stick is mounted by $fuse, in user space"
    mounted=$scratch/stick
}

# milliseconds_per_save SIDE FOLDER: what one save of SIDE's tool costs in FOLDER, over 20.
milliseconds_per_save() {
    local side=$1 file=$2/work.ini start end
    start=$(date +%s%N)
    for count in $(seq 1 20); do
        run_tool "$side" save "$file" "$count" >/dev/null
    done
    end=$(date +%s%N)
    echo $(((end - start) / 20 / 1000000))
}

report_costs() {
    local side on_stick on_disk
    mkdir "$scratch/disk" "$mounted/bench"
    for side in linux windows; do
        on_stick=$(milliseconds_per_save "$side" "$mounted/bench")
        on_disk=$(milliseconds_per_save "$side" "$scratch/disk")
        echo "BENCHMARK: a $side save takes $on_stick ms on the stick, $on_disk ms on the disk"
    done
}

# The Linux save's system calls on the stick that fail, with their errno.
report_failed_calls() {
    if ! command -v strace >/dev/null; then
        echo "NOTE: strace is not installed: the save's failed system calls are not shown"
        return
    fi
    strace -f -e trace=openat,flock,fchmod,fsync,rename -o "$scratch/calls" \
        "$linux_tool" save "$mounted/bench/work.ini" 7
    echo "NOTE: the Linux save's failed system calls on the stick:"
    grep -E '= -1 E' "$scratch/calls" | grep -v 'ENOENT' || echo "NOTE: none"
}

# What a mode set on the stick's file becomes, and what the Linux save leaves of it.
report_modes() {
    local file=$mounted/bench/work.ini
    if chmod 0600 "$file" 2>"$scratch/chmod"; then
        echo "NOTE: chmod 0600 on the stick gives $(stat -c %a "$file")"
    else
        echo "NOTE: chmod 0600 on the stick fails: $(cat "$scratch/chmod")"
    fi
    "$linux_tool" save "$file" 8
    echo "NOTE: after the Linux save the file's mode is $(stat -c %a "$file")"
}

if [[ $disk != Disk ]]; then
    mount_stick
    run_cases "$mounted"
    report_costs
    report_failed_calls
    report_modes
else
    run_cases "$scratch"
fi
((failures == 0)) || exit 1
echo "PASSED: ${#cases[@]} cases on the $disk"
