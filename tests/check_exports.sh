#!/usr/bin/env bash
# Compares the dynamic symbols a shared library defines with the functions its
# public header declares after the API macro: the two lists must be equal.
set -euo pipefail
library=$1 header=$2 macro=$3

declared=$(grep -E "^[[:space:]]*${macro}[[:space:]]" "$header" \
           | sed -E 's/\(.*//; s/.*[[:space:]*]//' | sort -u || true)
exported=$(nm -D --defined-only "$library" | awk 'NF == 3 && $2 != "A" { print $3 }' \
           | grep -vE '^(_init|_fini|_edata|_end|__bss_start)$' | sort -u || true)

if [ "$declared" != "$exported" ]; then
  echo "exports of $library differ from $header:"
  diff <(echo "$declared") <(echo "$exported") || true
  exit 1
fi
echo "$library exports $(echo "$exported" | grep -c . || true) functions, as $header declares"
