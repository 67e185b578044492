#!/usr/bin/env bash
# Sets up a fresh machine, builds the module and starts it on a demo installation: a folder
# with its own "QORA.INI", two yearly databases made by the embedded engine and the sample
# SIOPS code lists.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/src/SIOPS_QORA8 "$@"
