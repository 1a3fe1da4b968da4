#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the optional parts need (those that
# are missing); the README's commands and CI both start here. Needs root or sudo only when
# something is missing.
set -euo pipefail

need=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libinih-dev libxml2-utils
  libmodbus-dev python3 python3-pymodbus dpkg-dev groff-base tshark libcpp-httplib-dev nlohmann-json3-dev chromium
  clang libclang-rt-14-dev)
missing=()
for p in "${need[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
