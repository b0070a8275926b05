#!/usr/bin/env bash
# The site's service worker as the build writes it: the one the site's files
# make (not left from an older build), and a new version whenever any file
# or the worker itself changes, each file listed with its digest. A release
# with the version of the one before would keep its visitors on that one.
#   site_worker_test.sh SITE TEMPLATE WRITER FILE...
set -euo pipefail
site=$1 template=$2 writer=$3
shift 3
files=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/site"
for file in "${files[@]}"; do cp "$site/$file" "$scratch/site/"; done
cp "$template" "$scratch/sw.js"
status=0
write() {
  cmake -DSITE="$scratch/site" -DTEMPLATE="$scratch/sw.js" -DFILES="$(IFS=,; echo "${files[*]}")" -P "$writer"
}
version() { sed -n 's/^const version = "\(.*\)";$/\1/p' "$scratch/site/sw.js"; }

write
if ! cmp -s "$site/sw.js" "$scratch/site/sw.js"; then
  echo "FAIL: $site/sw.js is not the worker its files make now:"
  diff "$site/sw.js" "$scratch/site/sw.js" || true
  status=1
fi
first=$(version)
for changed in "${files[@]}" sw.js; do
  target="$scratch/site/$changed"
  [ "$changed" = sw.js ] && target="$scratch/sw.js"
  cp "$target" "$scratch/saved"
  printf ' ' >> "$target"
  write
  now=$(version)
  if [ "$now" = "$first" ]; then
    echo "FAIL: $changed changed, and the version stayed $first"
    status=1
  fi
  if [ "$changed" != sw.js ]; then
    sum=$(sha256sum "$target" | cut -d' ' -f1)
    grep -qF "[\"$changed\", \"$sum\"]" "$scratch/site/sw.js" || { echo "FAIL: the worker lists no digest $sum for $changed"; status=1; }
  fi
  cp "$scratch/saved" "$target"
done
write
[ "$(version)" = "$first" ] || { echo "FAIL: the same files gave the version $(version), then $first"; status=1; }
[ "$status" -ne 0 ] || echo "version $first; a new one for a change in any of ${files[*]} sw.js"
exit "$status"
