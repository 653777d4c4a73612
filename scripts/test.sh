#!/usr/bin/env bash
# Builds TONEWARP and runs every test twice: a Release build in build/, then a
# build with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/,
# where any sanitizer report fails the run. The end-to-end tests run the
# program of their own build, so the second pass tests the sanitized program.
# Last, the fuzz targets (built with clang in build-fuzz/) replay their seed
# corpus and fuzz briefly with a fixed seed, so that the run is reproducible.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh clang-format
jobs="$(nproc)"

# The sources keep the repository's .clang-format.
unformatted="$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -o '^[^:]*: warning' | cut -d: -f1 | sort -u || true)"
if [ -n "$unformatted" ]; then
  echo "not formatted (run clang-format -i on them):" $unformatted
  exit 1
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTONEWARP_SANITIZE=ON
cmake --build build-asan --parallel "$jobs"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs"

bash tests/fuzz/ci.sh

# The browser page: the WebAssembly core against the program, and the page in Chromium.
bash scripts/test-web.sh
