#!/usr/bin/env bash
# Sets up a fresh machine, builds the module and starts it on a demo installation: a folder
# with its own "QORA.INI", two yearly databases made by the embedded engine and the sample
# SIOPS code lists.
#
# The demo installation lives in demo/ (built once, rebuilt when a part of it is missing;
# delete the folder to start afresh). The module reads "QORA.INI" beside its executable, so
# the demo's configuration is copied to build/src/QORA.INI before the start.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

year=2014
demo="$PWD/demo"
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
