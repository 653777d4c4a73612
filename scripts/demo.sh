#!/usr/bin/env bash
# The main job: builds TONEWARP and converts the shipped demo song, a short
# song made for a GS-style module, with the demo settings for an XG-style
# module. The song is copied to a scratch directory first, so the source tree
# stays as it is; the result is listed and dumped there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tonewarp-demo.XXXXXX")"
cp examples/demo.mid "$scratch/"
cfg="$PWD/examples/demo.cfg"
program="$PWD/build/tonewarp"
cd "$scratch"
echo "\$ cd $scratch && tonewarp demo.mid $cfg"
"$program" demo.mid "$cfg"
echo
ls -l "$scratch"
echo
echo "Before (demo.mi_, the original kept as backup), first 96 bytes:"
od -A d -t x1z -N 96 demo.mi_
echo "After (demo.mid, converted for the XG-style module), first 96 bytes:"
od -A d -t x1z -N 96 demo.mid
