#!/usr/bin/env bash
# Consumes an installed libpax the ways users do.
# Usage: consume.sh install BUILD PREFIX      install the build tree under PREFIX
#        consume.sh cmake   PREFIX WORK CC    an outside CMake project: find_package(pax)
#        consume.sh c99     PREFIX WORK CC    the header as C99, -Wall -Wextra -Werror
#        consume.sh pkgconf PREFIX WORK CC VERSION    a build through pkg-config --cflags --libs pax
#        consume.sh deb     BUILD WORK           cpack -G DEB, and what the package holds
#        consume.sh python  PREFIX PYTHON        the installed Python package loads libpax.so.1
# EXTRA_CFLAGS (optional) is added to compile and link lines (the sanitizer flags).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
read -r -a extra <<<"${EXTRA_CFLAGS:-}"

case $mode in
install)
  rm -rf "$3"
  cmake --install "$2" --prefix "$3"
  for f in include/pax/pax.h; do [[ -f $3/$f ]] || { echo "missing $f" >&2; exit 1; }; done
  lib=$(find "$3" -name 'libpax.so.*.*' | head -n 1)
  [[ -n $lib ]] || { echo "no versioned libpax.so under $3" >&2; exit 1; }
  soname=$(objdump -p "$lib" | awk '$1 == "SONAME" {print $2}')
  [[ $soname == libpax.so.1 ]] || { echo "SONAME is '$soname'" >&2; exit 1; }
  [[ -L $(dirname "$lib")/libpax.so && -L $(dirname "$lib")/libpax.so.1 ]] || { echo "missing links" >&2; exit 1; }
  ;;
cmake)
  prefix=$2 work=$3 cc=$4
  rm -rf "$work"
  cmake -S "$here/consumer" -B "$work" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_C_STANDARD=99 -DCMAKE_C_FLAGS="-Wall -Wextra -Werror ${extra[*]}"
  cmake --build "$work"
  "$work/consumer"
  ;;
c99)
  prefix=$2 work=$3 cc=$4
  mkdir -p "$work"
  "$cc" -std=c99 -Wall -Wextra -Werror -pedantic "${extra[@]}" -I "$prefix/include" "$here/consumer.c" \
    -L "$(dirname "$(find "$prefix" -name libpax.so | head -n 1)")" -lpax -o "$work/c99"
  LD_LIBRARY_PATH=$(dirname "$(find "$prefix" -name libpax.so | head -n 1)") "$work/c99"
  ;;
pkgconf)
  prefix=$2 work=$3 cc=$4
  mkdir -p "$work"
  export PKG_CONFIG_PATH
  PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name pax.pc | head -n 1)")
  version=$(pkg-config --modversion pax)
  [[ $version == "$5" ]] || { echo "pax.pc says version '$version', not $5" >&2; exit 1; }
  read -r -a flags <<<"$(pkg-config --cflags --libs pax)"
  "$cc" -std=c99 -Wall -Wextra -Werror "${extra[@]}" "$here/consumer.c" "${flags[@]}" -o "$work/pc"
  LD_LIBRARY_PATH=$(pkg-config --variable=libdir pax) "$work/pc"
  echo "pax.pc version $version"
  ;;
deb)
  build=$2 work=$3
  rm -rf "$work"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work"
  deb=$(find "$work" -maxdepth 1 -name 'libpax_*.deb' | head -n 1)
  [[ -n $deb ]] || { echo "cpack made no libpax_*.deb" >&2; exit 1; }
  dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
  for want in ./usr/lib/libpax.so.1 ./usr/include/pax/pax.h ./usr/lib/cmake/pax/paxConfig.cmake \
      ./usr/lib/cmake/pax/paxConfigVersion.cmake ./usr/lib/pkgconfig/pax.pc ./usr/bin/paxctl ./usr/bin/paxsim \
      ./usr/lib/python3/dist-packages/pax/_api.py; do
    grep -qxF "$want" "$work/contents" || { echo "the package lacks $want" >&2; cat "$work/contents" >&2; exit 1; }
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $depends == *libc6* ]] || { echo "Depends: '$depends' names no libc6" >&2; exit 1; }
  echo "$deb: Depends: $depends"
  ;;
python)
  prefix=$2 python=$3
  pkg=$(dirname "$(find "$prefix" -path '*/pax/_api.py' | head -n 1)")
  [[ -d $pkg && ! -e $pkg/_where.py ]] || { echo "no installed package, or it names the build tree" >&2; exit 1; }
  libdir=$(dirname "$(find "$prefix" -name 'libpax.so.1' | head -n 1)")
  # From / so that no package in the working directory (the build tree's) is found first.
  cd / && LD_LIBRARY_PATH=$libdir PYTHONPATH=$(dirname "$pkg") "$python" -c 'import ctypes, pax
v = ctypes.c_uint64()
assert pax.api.LIBRARY == "libpax.so.1", pax.api.LIBRARY
assert pax.api.pax_get_card_lib_version(ctypes.byref(v)) == 0 and v.value == 20221117
print("installed package", pax.__file__)'
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
