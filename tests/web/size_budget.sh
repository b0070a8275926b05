#!/usr/bin/env bash
# The page as a visitor downloads it: every file of its folder (the page, its
# script, the program's JavaScript and WebAssembly, the service worker, the
# manifest and icons), or only the files named, each gzip-compressed,
# together within a budget in KB.
#   size_budget.sh SITE_FOLDER BUDGET_KB [FILE...]
set -euo pipefail
site=$1
budget=$(( $2 * 1024 ))
shift 2
files=("$site"/*)
[ $# -eq 0 ] || files=("${@/#/$site/}")
total=0
for file in "${files[@]}"; do
  raw=$(stat -c %s "$file")
  packed=$(gzip -9c "$file" | wc -c)
  echo "${file##*/}: $raw bytes, $packed gzipped"
  total=$(( total + packed ))
done
echo "together $total bytes gzipped, budget $budget"
[ "$total" -le "$budget" ]
