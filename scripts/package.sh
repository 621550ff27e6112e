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
lintian --fail-on error,warning --display-info "$deb"
echo "package: $deb"
