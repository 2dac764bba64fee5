#!/usr/bin/env bash
# The folders under src/ in the order a run's data flows through them: a file
# may include its own folder's headers and those of the folders before it,
# never one after it, so the code's shape stays the shape of a run.
#   layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1/src"
order=(number_text platform number_words readers circuit request sensor table checks report outputs main web)
rank() { local i; for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }
faults=0
for folder in */; do
  folder=${folder%/}
  mine=$(rank "$folder")
  if [ "$mine" -lt 0 ]; then
    echo "src/$folder is in no place of the order (ARCHITECTURE.md)" >&2
    faults=$((faults + 1))
    continue
  fi
  while IFS=: read -r file used; do
    [ -n "$file" ] || continue
    theirs=$(rank "$used")
    if [ "$theirs" -lt 0 ] || [ "$theirs" -gt "$mine" ]; then
      echo "$file includes $used/, which comes after $folder/ in a run" >&2
      faults=$((faults + 1))
    fi
  done < <(grep -Ho '#include "[a-z_]*/' "$folder"/* | sed 's|#include "||; s|/$||' | sort -u)
done
[ "$faults" = 0 ]
