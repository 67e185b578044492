#!/usr/bin/env bash
# Runs every function of every Qt Test program (ctest label QtTest) alone, in a process of its
# own, in the folder and with the display that ctest gives the program. CTest runs each program's
# functions together, so a function that only passes after the ones before it (a dataset they
# left closed, a window they left up) goes unseen there; here it fails, and one that waits is
# stopped after a while and counted as failed.
#
#   scripts/test-alone.sh [build folder]     build/ when none is named; the folder must be built
#
# SIOPS_ALONE_SECONDS sets how long a function may run before it is stopped (120 seconds).
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath "${1:-build}")
export QT_QPA_PLATFORM=offscreen
seconds_before_stopping=${SIOPS_ALONE_SECONDS:-120}

failed=()
count=0
for program in $(cd "$folder" && ctest -N -L QtTest | awk '/Test +#/ { print $3 }'); do
  path=$(find "$folder" -name "$program" -type f -executable -print -quit)
  for function in $("$path" -functions 2>/dev/null | sed 's/()$//'); do
    count=$((count + 1))
    if ! (cd "$(dirname "$path")" && timeout "$seconds_before_stopping" "$path" "$function" >/dev/null 2>&1); then
      failed+=("$program $function")
    fi
  done
done

echo "$count funções de teste rodadas sozinhas, ${#failed[@]} com falha."
if ((${#failed[@]} > 0)); then
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
