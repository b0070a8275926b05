#!/usr/bin/env bash
# The page as a visitor downloads it: every file of its folder (the page, its
# script, the program's JavaScript and WebAssembly, the service worker, the
# manifest and icons), each gzip-compressed, together within a budget in KB.
#   size_budget.sh SITE_FOLDER BUDGET_KB
set -euo pipefail
site=$1
budget=$(( $2 * 1024 ))
total=0
for file in "$site"/*; do
  raw=$(stat -c %s "$file")
  packed=$(gzip -9c "$file" | wc -c)
  echo "${file##*/}: $raw bytes, $packed gzipped"
  total=$(( total + packed ))
done
echo "together $total bytes gzipped, budget $budget"
[ "$total" -le "$budget" ]
