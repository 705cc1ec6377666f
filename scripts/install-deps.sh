#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pendula need.
# As root it installs what is missing (apt-get update once first); otherwise it
# prints the exact apt-get line to run and fails.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev zlib1g-dev libsdl2-dev libx11-dev
  console-setup-linux
  libcli11-dev nlohmann-json3-dev libssl-dev libboost-dev libeigen3-dev
  xvfb xauth xdotool x11-apps imagemagick tmux
  help2man desktop-file-utils
  clang libclang-rt-14-dev
  libplplot-dev plplot-driver-cairo libfftw3-dev libsleef-dev
  libhdf5-dev libopenmpi-dev openmpi-bin libomp-dev
  xppaut
  pybind11-dev python3-dev python3-numpy python3-pytest python3-nbclient python3-nbformat
  python3-ipykernel python3-matplotlib python3-h5py
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "Pendula needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
