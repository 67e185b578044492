#!/usr/bin/env bash
# Configures and builds the project in build/, or in the folder that --folder names (extra
# arguments go to CMake's configure step):
#
#   scripts/build.sh
#   scripts/build.sh --folder build-asan -DSIOPS_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
folder=build
if [[ ${1:-} == --folder ]]; then
  [[ -n ${2:-} ]] || { echo "uso: $0 [--folder <pasta>] [argumentos do CMake]" >&2; exit 2; }
  folder=$2
  shift 2
fi
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$folder" --parallel "$(nproc)"
