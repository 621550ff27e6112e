#!/usr/bin/env bash
# validate_metainfo.sh FILE: validates an AppStream metainfo file as strictly as appstreamcli
# can (--pedantic, no network), passing only what is worth no more than a note, and one known
# warning: Pyramona has no public web address yet, so it names no homepage, which AppStream 1.0
# warns about (url-homepage-missing). Once it has one, the metainfo names it and this exception
# goes.
set -uo pipefail
output=$(appstreamcli validate --pedantic --no-net "$1" 2>&1)
problems=$(grep -E '^[EWP]: ' <<<"$output" | grep -vE '^W: [^ ]+: url-homepage-missing$')
if [[ -n $problems ]] || ! grep -q 'Validation' <<<"$output"; then
    echo "$output" >&2
    exit 1
fi
