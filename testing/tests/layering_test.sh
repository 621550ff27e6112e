#!/usr/bin/env bash
# layering_test.sh: the folders' floors hold. core/, progress/ and policy/ (the rules both programs
# follow) include no Qt (and no header of a higher floor); session/, the program's life on the desktop, includes nothing of the window's
# folder ui/; windows/, the Windows program, includes nothing of Qt, ui/ or session/, and neither
# of those anything of it. A header is taken as a folder's when a file of that name is in it or
# in its posix/ or windows/ folder (what differs between the systems).
set -euo pipefail
cd "$(dirname "$0")/../.."
failed=0

# headers FOLDER: the names of FOLDER's own headers.
headers() {
    find "$1" -maxdepth 2 -name '*.h' \( -path "$1/*.h" -o -path "$1/posix/*" -o -path "$1/windows/*" \) \
        -printf '%f\n'
}
# includes FOLDER: every "file:line:#include ..." of FOLDER's sources and tests.
includes() { grep -rnE '^#include [<"]' "$1" --include='*.h' --include='*.cpp' || true; }
# refuse FOLDER WHAT PATTERN: fails for each include in FOLDER that matches PATTERN.
refuse() {
    local found
    found=$(includes "$1" | grep -E "$3" || true)
    if [[ -n $found ]]; then
        echo "layering: $1 includes $2:" >&2
        echo "$found" >&2
        failed=1
    fi
}
alternatives() { paste -sd'|' | sed 's/\./\\./g'; }

qt='#include <Q|#include <qpa/'
upper_of_core=$( { headers progress; headers policy; headers session; headers ui; headers windows; } | alternatives)
upper_of_progress=$( { headers core; headers policy; headers session; headers ui; headers windows; } | alternatives)
upper_of_policy=$( { headers session; headers ui; headers windows; } | alternatives)
window=$(headers ui | alternatives)
# The two programs name some headers alike (uMain.h, ProgressKeeper.h), each in a build of its
# own that never sees the other's folder; the names only one of them has must not cross.
only_in() { comm -23 <(sort -u <<<"$1") <(sort -u <<<"$2") | alternatives; }
linux_desktop=$(only_in "$( { headers session; headers ui; })" "$(headers windows)")
windows_program=$(only_in "$(headers windows)" "$( { headers session; headers ui; })")
refuse core "Qt" "$qt"
refuse progress "Qt" "$qt"
refuse core "a higher floor's header" "#include \"($upper_of_core)\""
refuse progress "another floor's header" "#include \"($upper_of_progress)\""
refuse policy "Qt" "$qt"
refuse policy "a higher floor's header" "#include \"($upper_of_policy)\""
refuse session "the window's headers" "#include \"($window)\""
refuse windows "Qt" "$qt"
refuse windows "the Linux desktop's headers" "#include \"($linux_desktop)\""
refuse session "the Windows program's headers" "#include \"($windows_program)\""
refuse ui "the Windows program's headers" "#include \"($windows_program)\""
[[ $failed -eq 0 ]] && echo "layering: passed"
exit "$failed"
