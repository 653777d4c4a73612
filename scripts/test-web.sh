#!/usr/bin/env bash
# Tests the page: builds the native program (build/), the benchmark's songs
# (build-bench/, written to build-web/bench/) and the page (build-web/, with
# scripts/web.sh), then runs
#  - the piano roll's reading of songs, on byte fixtures (tests/web/roll_data_test.mjs);
#  - the wasm core under Node against the native program, on random songs and
#    the benchmark's songs: the same bytes from both (tests/web/core_vs_native.mjs);
#  - the page in the system's Chromium, served on 127.0.0.1 by the test
#    (tests/web/browser_test.mjs), which saves build-web/browser-test.png and,
#    at a phone's width, build-web/browser-test-phone.png.
# Installs what it needs and is missing (emscripten, chromium, Node.js and
# the npm packages of web/package-lock.json; no browser is downloaded).
# Ends with one line "web: N passed, N failed" and fails when a check failed.
#   bash scripts/test-web.sh
# TONEWARP_CHROMIUM names another Chromium; TONEWARP_WEB_SONGS the number of random songs (300).
set -euo pipefail
cd "$(dirname "$0")/.."

chromium_package=()
if [ -z "${TONEWARP_CHROMIUM:-}" ] && ! command -v chromium >/dev/null; then
  chromium_package=(chromium)
fi
bash scripts/install-deps.sh "${chromium_package[@]}"
chromium="${TONEWARP_CHROMIUM:-$(command -v chromium)}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel 8 --target tonewarp
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTONEWARP_BENCH=ON -DTONEWARP_TESTS=OFF >/dev/null
cmake --build build-bench --parallel 8 --target bench_convert
bash scripts/web.sh --build
# The benchmark's songs at 2 MB, kept for the comparison (its figures are not read),
# in a folder of their own made afresh (the bench empties only a folder it made).
rm -rf build-web/bench
build-bench/bench/bench_convert --mb 2 --files 20 --rounds 1 --only songs --only batch --keep \
  --work "$PWD/build-web/bench" >/dev/null

log="build-web/test-web.log"
: >"$log"
status=0
core="$PWD/build-web/core/tonewarp_core.js"
node tests/web/roll_data_test.mjs --core "$core" --cfg cfg | tee -a "$log" || status=1
node tests/web/core_vs_native.mjs --core "$core" --native build/tonewarp \
  --cfg cfg --bench build-web/bench --songs "${TONEWARP_WEB_SONGS:-300}" | tee -a "$log" || status=1
node tests/web/browser_test.mjs --page build-web --core "$core" --native build/tonewarp --cfg cfg \
  --chromium "$chromium" | tee -a "$log" || status=1

passed="$(grep -c '^ok - ' "$log" || true)"
failed="$(grep -c '^not ok - ' "$log" || true)"
echo "web: $passed passed, $failed failed"
if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
  exit 1
fi
