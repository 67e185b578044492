#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the whole test suite.
#
#   scripts/test.sh              the suite of the ordinary build, in build/
#   scripts/test.sh --sanitize   the same, then a second build in build-asan/ with
#                                AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer,
#                                whose whole suite runs against the same server; a sanitizer's
#                                report fails the test that caused it
#
# The client/server group (ctest label Server) runs first in each build folder, against a
# Firebird server of this run's own that scripts/firebird-server.sh starts on a free port of the
# loopback from build/, and stops at the end; other checkouts and the machine's own server are
# left alone. When no server can be started the group is skipped with a message saying why,
# except in CI (CI set), where that is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=false
case ${1:-} in
  "") ;;
  --sanitize) sanitize=true ;;
  *)
    echo "uso: $0 [--sanitize]" >&2
    exit 2
    ;;
esac

scripts/setup.sh
scripts/build.sh -DSIOPS_SANITIZE=OFF
if $sanitize; then
  # The benchmarks time the ordinary build; the sanitizer build is there for the suite.
  scripts/build.sh --folder build-asan -DSIOPS_SANITIZE=ON -DSIOPS_BUILD_BENCHMARKS=OFF
fi

root=$PWD
server_folder="$root/build/firebird-server"
if scripts/firebird-server.sh start "$server_folder"; then
  trap '"$root/scripts/firebird-server.sh" stop "$server_folder"' EXIT
  export SIOPS_SERVER_INI_FOLDER="$server_folder"
elif [[ -n ${CI:-} ]]; then
  echo "O servidor Firebird não pôde ser iniciado: o grupo cliente/servidor não pode rodar." >&2
  exit 1
else
  echo "Sem servidor Firebird: o grupo cliente/servidor (Server.*) será pulado." >&2
fi

# The suite of one build folder, the client/server group first; false when a test failed.
run_suite() {
  local status=0
  (cd "$1" && ctest --output-on-failure --parallel "$(nproc)" -L Server) || status=1
  (cd "$1" && ctest --output-on-failure --parallel "$(nproc)" -LE Server) || status=1
  return "$status"
}

export QT_QPA_PLATFORM=offscreen
status=0
run_suite build || status=1
if $sanitize; then
  # Undefined behaviour ends the program that met it, as a memory error or a leak does, so that
  # the test fails instead of only printing the report.
  (export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 && run_suite build-asan) || status=1
fi
exit "$status"
