#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the tests and the demo need.
# Does nothing when all of it is already there.
#
# The windows are laid out to the pixel for Tahoma, Arial and Courier New: the font packages
# give faces of the same widths (Wine's Tahoma, Liberation's Arial and Courier New), so that no
# title or code is cut. Qt's own texts (file dialogs, standard buttons) come in Portuguese from
# its translations.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libqt6printsupport6 libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libpugixml-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb
  adwaita-icon-theme
  qt6-translations-l10n
  fonts-liberation2 fonts-wine
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
      cat >&2 <<EOF
Faltam pacotes do Debian: ${missing[*]}
Instalá-los exige o administrador (root), e este computador não tem o sudo. Como root, rode
    su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'
e depois rode este comando de novo.
EOF
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "Instalando: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
