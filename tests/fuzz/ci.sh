#!/usr/bin/env bash
# tests/fuzz/ci.sh: builds the fuzz targets with clang (libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer), replays the seed corpus of each target, then
# fuzzes each target briefly and reproducibly: a fixed -seed and -runs in one
# process, new inputs kept in a scratch directory, never in the repository.
# Installs clang and its runtime libraries when they are missing. Ends with a
# line "fuzz: N passed, N failed"; the status is 0 only when all passed.
#   bash tests/fuzz/ci.sh            (build directory: build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh clang libclang-rt-14-dev

build="${TONEWARP_FUZZ_BUILD:-build-fuzz}"
targets=(convert_file plain_path settings_template track_assignments module_detection value_scan)
CC=clang CXX=clang++ cmake -S . -B "$build" -DTONEWARP_FUZZ=ON -DTONEWARP_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/%/_fuzz}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs and input sizes per target: 10 to 30 seconds each on one core.
declare -A runs=([convert_file]=15000 [plain_path]=10000 [settings_template]=30000 [track_assignments]=30000
                 [module_detection]=150000 [value_scan]=1000000)
declare -A maxLen=([convert_file]=8192 [plain_path]=8192 [settings_template]=4096 [track_assignments]=4096
                   [module_detection]=8192 [value_scan]=256)
# plain_path converts the cases of convert_file (twice each) and has no corpus of its own.
declare -A corpusOf=([plain_path]=convert_file)

# Comparisons of pointers reach libFuzzer's dictionary: without address space
# randomisation the same seed makes the same run. Where it cannot be turned
# off, comparisons are not used for mutations at all.
fixed=()
compare=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed=(setarch "$(uname -m)" -R)
else
  compare=(-use_cmp=0)
fi

passed=0
failed=0
check() {
  local name="$1"
  shift
  local started=$SECONDS
  if "$@" >"$work/log" 2>&1; then
    passed=$((passed + 1))
    echo "ok     $name ($((SECONDS - started)) s)"
  else
    failed=$((failed + 1))
    echo "FAILED $name"
    tail -n 60 "$work/log"
  fi
}

for target in "${targets[@]}"; do
  program="$build/tests/fuzz/${target}_fuzz"
  corpus="tests/fuzz/corpus/${corpusOf[$target]:-$target}"
  mkdir -p "$work/$target"
  check "replay $target" "$program" -runs=0 -timeout=20 -rss_limit_mb=2048 "$corpus"
  check "fuzz $target" "${fixed[@]}" "$program" -seed=1 -runs="${runs[$target]}" -max_len="${maxLen[$target]}" \
    -timeout=20 -rss_limit_mb=2048 -reload=0 -print_final_stats=1 "${compare[@]}" \
    -artifact_prefix="$work/$target-" "$work/$target" "$corpus"
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
