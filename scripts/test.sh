#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the whole test suite.
#
# The client/server group (ctest label Server) runs first, against a Firebird server of this
# run's own that scripts/firebird-server.sh starts on a free port of the loopback from the build
# folder, and stops at the end; other checkouts and the machine's own server are left alone.
# When no server can be started the group is skipped with a message saying why, except in CI
# (CI set), where that is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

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

cd build
export QT_QPA_PLATFORM=offscreen
status=0
ctest --output-on-failure --parallel "$(nproc)" -L Server || status=$?
ctest --output-on-failure --parallel "$(nproc)" -LE Server || status=$?
exit "$status"
