#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, where missing.
# Needs root (or sudo) only when something is missing.
set -euo pipefail
packages=(build-essential cmake libgtest-dev libbenchmark-dev clang libclang-rt-14-dev python3 python3-matplotlib python3-numpy libopenblas-dev
          python3-dev pybind11-dev python3-pybind11 python3-scipy python3-distributed python3-cloudpickle
          python3-pip python3-setuptools python3-wheel python3-nbclient python3-ipykernel)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo_cmd=(); else sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
