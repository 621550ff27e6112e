#!/usr/bin/env bash
# Sets up and builds the Debian package, build/package/pyramona_<version>_<arch>.deb, with
# debhelper from the debian/ folder, then checks it with lintian. The package keeps each user's
# progress in their own state folder. Install it with: sudo apt-get install ./build/package/pyramona_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# dpkg-buildpackage writes beside the source tree, so it builds a copy of the committed files
# and what is changed in the work tree, in a folder of its own.
out=build/package
rm -rf "$out"
mkdir -p "$out/source"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$out/source"
if ! (cd "$out/source" && dpkg-buildpackage -b -uc -us) >"$out.log" 2>&1; then
    cat "$out.log"
    exit 1
fi
rm -rf "$out/source"
deb=$(ls "$out"/pyramona_*.deb)
# Pyramona names no homepage yet (see the README): AppStream 1.0 warns about that, and the
# lintian of Debian 13 reports any AppStream warning as appstream-metadata-validation-failed.
# That one tag is left to the project's own validation of the package's metainfo, which lets
# through that warning alone; older lintian has no such tag.
metainfo=$(mktemp -d)
trap 'rm -rf "$metainfo"' EXIT
dpkg-deb -x "$deb" "$metainfo"
desktop/tests/validate_metainfo.sh "$metainfo/usr/share/metainfo/cz.pyramona.pyramona.metainfo.xml"
suppressed=()
if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
    suppressed=(--suppress-tags appstream-metadata-validation-failed)
fi
lintian --fail-on error,warning --display-info "${suppressed[@]}" "$deb"
echo "package: $deb"
