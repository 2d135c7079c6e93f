#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and benchmarks with.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git clang-format ccache
  clang libclang-rt-14-dev lld
  liblua5.4-dev lua5.4 lua-lpeg lua-socket
  zlib1g-dev libminizip-dev libdeflate-dev unzip
  libcurl4-openssl-dev libssl-dev
  libpcre2-dev
  libprotobuf-dev protobuf-compiler
  libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev
  rapidjson-dev nlohmann-json3-dev libsimdjson-dev iso-codes
  fonts-wqy-microhei
  nginx-light
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
