#!/usr/bin/env bash
# Sets up a fresh machine, builds the module and the fixture tool (nothing else) and starts the
# module on a demo installation: a folder with its own "QORA.INI", two yearly databases made by
# the embedded engine and the sample SIOPS code lists.
#
# The demo installation lives in demo/ (built once, rebuilt when a part of it is missing;
# delete the folder to start afresh). The module reads "QORA.INI" beside its executable, so
# the demo's configuration is copied to build/src/QORA.INI before the start.
#
# Without a graphical session, QT_QPA_PLATFORM=offscreen runs the module with no visible window
# and xvfb-run gives it a virtual screen.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  cat >&2 <<'EOF'
Não há tela para mostrar a janela do módulo: nem DISPLAY nem WAYLAND_DISPLAY estão definidos.
Rode este script numa sessão gráfica, ou numa tela virtual com
    xvfb-run -a scripts/run-demo.sh
ou sem janela visível com
    QT_QPA_PLATFORM=offscreen scripts/run-demo.sh
EOF
  exit 1
fi

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target siops_qora8 siops_fixture_tool

year=2014
demo="$PWD/demo"
# The demo's databases are its own, so the embedded engine keeps their lock files in a folder
# of the demo too: the machine's shared lock folder belongs to the Firebird server's user when
# the server package runs there, and another user may not write in it.
export FIREBIRD_LOCK="$demo/lock"
mkdir -p "$FIREBIRD_LOCK"

parts=(
  "$demo/QORA.INI"
  "$demo/QORA_8/Dados/ARQ$year/QORA$year.FDB"
  "$demo/QORA_8/Dados/ARQ$((year - 1))/QORA$((year - 1)).FDB"
  "$demo/QORA_8/TABDEF/SIOPS_RECEITA.XML"
  "$demo/QORA_8/TABDEF/SIOPS_DESPESA.XML"
  "$demo/QORA_8/TABDEF/SIOPS_DESPESA_SUB.XML"
)
complete=yes
for part in "${parts[@]}"; do
  [[ -f "$part" ]] || complete=no
done
# A repository moved since the demo was built leaves a configuration pointing elsewhere.
grep -qxF "Caminho_Base_Dados=$demo/QORA_8/Dados/"$'\r' "$demo/QORA.INI" 2>/dev/null || complete=no
if [[ $complete == no ]]; then
  build/fixtures/siops-fixture demo "$demo" --year "$year"
fi
cp "$demo/QORA.INI" build/src/QORA.INI

# "Q8" is the launch token agreed with the product family's main module.
exec build/src/SIOPS_QORA8 Q8 "${USER:-demo}"
