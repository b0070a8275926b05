#!/usr/bin/env bash
# The page's program, as a visitor downloads it: quiz.js and quiz.wasm
# together, gzip-compressed, within a budget in KB.
#   size_budget.sh SITE_FOLDER BUDGET_KB
set -euo pipefail
site=$1
budget=$(( $2 * 1024 ))
total=0
for file in quiz.js quiz.wasm; do
  raw=$(stat -c %s "$site/$file")
  packed=$(gzip -9c "$site/$file" | wc -c)
  echo "$file: $raw bytes, $packed gzipped"
  total=$(( total + packed ))
done
echo "together $total bytes gzipped, budget $budget"
[ "$total" -le "$budget" ]
