#!/usr/bin/env bash
# Sets up a fresh machine, builds the module and the fixture tool (nothing else) and starts the
# module on a demo installation: a folder with its own "QORA.INI", two yearly databases made by
# the embedded engine and the sample SIOPS code lists.
#
#   scripts/run-demo.sh                 the exercise 2014 (annual run "SIOPS BASE 2013"), in demo/
#   scripts/run-demo.sh --year <year>   another exercise, in demo-<year>/ (2016 for a bimonthly
#                                       run: the collector released no bimester of 2014)
#
# Each demo installation lives in a folder of its own (built once, rebuilt when a part of it is
# missing; delete the folder to start afresh), and several can run side by side. The module
# reads "QORA.INI" beside its executable, so each demo gets its own copy of the executable
# beside its own "QORA.INI". The module runs in Brazilian Portuguese (pt_BR): amounts 1.234,56.
#
# Without a graphical session, QT_QPA_PLATFORM=offscreen runs the module with no visible window
# and xvfb-run gives it a virtual screen.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "uso: scripts/run-demo.sh [--year <ano com quatro dígitos>]" >&2
  exit 2
}
year=2014
case $# in
  0) ;;
  2) [[ $1 == --year && $2 =~ ^[0-9]{4}$ ]] || usage
     year=$2 ;;
  *) usage ;;
esac
folder=demo
[[ $year == 2014 ]] || folder=demo-$year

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

demo="$PWD/$folder"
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
  # A demo folder of this year only: what another demo holds stays untouched.
  build/fixtures/siops-fixture demo "$demo" --year "$year" --replace
fi
# A demo already running keeps its executable: the copy takes the name, not the file.
cp --remove-destination build/src/SIOPS_QORA8 "$demo/SIOPS_QORA8"

# "Q8" is the launch token agreed with the product family's main module. The module reads the
# locale's name itself, so pt_BR needs no locale installed on the machine (set here for the
# module alone, the shell would complain of it).
exec env LC_ALL=pt_BR.UTF-8 "$demo/SIOPS_QORA8" Q8 "${USER:-demo}"
