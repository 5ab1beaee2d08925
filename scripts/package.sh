#!/usr/bin/env bash
# Builds the Debian package of the station with CPack and prints its path:
#   scripts/package.sh                     installs what is missing, builds build/, writes build/package/
#   scripts/package.sh --prebuilt DIR [--output OUT]
#                                          packs the finished build DIR (nothing is built) into OUT
# Install it with: apt-get install ./build/package/vamodesk_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
output=
prebuilt=0
while [ $# -gt 0 ]; do
    case "$1" in
        --prebuilt) prebuilt=1; build=$2; shift 2 ;;
        --output) output=$2; shift 2 ;;
        *) echo "package: unknown option $1 (options: --prebuilt DIR, --output DIR)" >&2; exit 2 ;;
    esac
done
output=${output:-$build/package}

if [ "$prebuilt" = 0 ]; then
    scripts/install-deps.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "$(nproc)"
fi
[ -f "$build/CPackConfig.cmake" ] || { echo "package: $build is no configured build" >&2; exit 2; }

mkdir -p "$output"
output=$(cd "$output" && pwd)
cpack --config "$build/CPackConfig.cmake" -B "$output" > "$output/cpack.log" 2>&1 \
    || { cat "$output/cpack.log" >&2; exit 1; }
rm -rf "$output/_CPack_Packages"
ls "$output"/vamodesk_*.deb
