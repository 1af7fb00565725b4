#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache clang libclang-rt-14-dev pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libmsgpack-dev
  # foundation
  zlib1g-dev libdeflate-dev libicu-dev picojson-dev
  # scripts
  liblua5.1-0-dev libtolua++5.1-dev
  # sound
  libogg-dev libvorbis-dev libmpg123-dev libmp3lame-dev libsdl2-dev
  # graphics
  libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  libpng-dev libjpeg62-turbo-dev
  # text
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-noto-cjk
  # dialogs and online services
  libgtk-3-dev libayatana-appindicator3-dev libcurl4-openssl-dev xdg-utils
  # the HTTP library the game loads at run time (libcurl.so.4) the first time it goes online
  libcurl4
  # account passwords in the desktop's secret store; the keyring test runs its own bus and keyring
  libsecret-1-dev dbus gnome-keyring
  # window tests (the X display seen and clicked from outside the program); the start-up benchmark counts the
  # window's frames from the X server's damage reports
  xvfb xauth libx11-dev libxtst-dev libxdamage-dev
)

# One query for all: dpkg-query prints nothing for packages it has never heard of, so a package is missing
# unless it is named as installed.
declare -A installed=()
while read -r name status; do
  [ "$status" = "installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
# As root apt-get runs directly (a minimal Debian has no sudo); any other user goes through sudo.
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: not root and no sudo here: run 'bash tools/install-deps.sh' as root" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
