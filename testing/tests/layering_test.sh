#!/usr/bin/env bash
# layering_test.sh: the folders' floors hold. core/ and progress/ include no Qt (and no header of
# a higher floor); session/, the program's life on the desktop, includes nothing of the window's
# folder ui/. A header is taken as a folder's when a file of that name is in it.
set -euo pipefail
cd "$(dirname "$0")/../.."
failed=0

# headers FOLDER: the names of FOLDER's own headers.
headers() { find "$1" -maxdepth 1 -name '*.h' -printf '%f\n'; }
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
upper_of_core=$( { headers progress; headers session; headers ui; } | alternatives)
upper_of_progress=$( { headers core; headers session; headers ui; } | alternatives)
window=$(headers ui | alternatives)
refuse core "Qt" "$qt"
refuse progress "Qt" "$qt"
refuse core "a higher floor's header" "#include \"($upper_of_core)\""
refuse progress "another floor's header" "#include \"($upper_of_progress)\""
refuse session "the window's headers" "#include \"($window)\""
[[ $failed -eq 0 ]] && echo "layering: passed"
exit "$failed"
