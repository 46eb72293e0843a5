#!/usr/bin/env bash
# Static analysis: clang-tidy (checks in .clang-tidy) and cppcheck over
# core/, net/, app/, batch/, fuzz/, bench/ and tools/. The portable code is analysed as
# the native build compiles it (build/analyze-clang); the Windows code
# (app/, batch/, core/file_io_win32.cpp, net/winhttp_*.cpp, tools/) as the MinGW build compiles it
# (build/analyze-windows), with clang told the target and MinGW's C++
# headers. Exits non-zero on any finding.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

cmake --preset native -B build/analyze-clang -DCMAKE_CXX_COMPILER=clang++ \
  -DFENLODAR_FUZZ=ON -DFENLODAR_BENCH=ON >/dev/null
cmake --preset windows -B build/analyze-windows -DFENLODAR_FIGURES=ON >/dev/null

gcc_dir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
windows_args=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++
  "--extra-arg=-isystem$gcc_dir/include/c++"
  "--extra-arg=-isystem$gcc_dir/include/c++/x86_64-w64-mingw32"
  "--extra-arg=-isystem$gcc_dir/include/c++/backward")

native_files=$(ls core/*.cpp net/*.cpp fuzz/*.cpp bench/*.cpp | grep -v -e '_win32\.cpp$' -e '^net/winhttp_')
windows_files=$(ls app/*.cpp batch/*.cpp core/*_win32.cpp net/winhttp_*.cpp tools/*/*.cpp 2>/dev/null || true)

status=0
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# One clang-tidy per file, each writing its own log: parallel runs share no
# stream, so no line of one can break into a line of another. The verdict is
# clang-tidy's own exit status (every warning is an error, here and in
# .clang-tidy), never the text; a log is kept only to show what was found.
tidy_one() {  # logs folder, build dir, file, extra args...
  local into="$1" dir="$2" file="$3"
  shift 3
  local log
  log="$into/$(printf '%s' "$file" | tr / _)"
  if ! clang-tidy -p "$dir" --quiet --warnings-as-errors='*' "$@" "$file" >"$log" 2>&1; then
    mv "$log" "$log.found"
  fi
}
export -f tidy_one

tidy() {  # label, build dir, extra args..., then files on stdin
  local label="$1" dir="$2"
  shift 2
  local into="$logs/$label" files
  mkdir -p "$into"
  files=$(cat)
  if ! printf '%s\n' $files |
    xargs -P "$jobs" -I{} bash -c 'tidy_one "$@"' _ "$into" "$dir" {} "$@"; then
    echo "analyze: clang-tidy ($label) did not run on every file"
    return 1
  fi
  # A file with no log was never analysed.
  if [ "$(ls "$into" | wc -l)" != "$(echo $files | wc -w)" ]; then
    echo "analyze: clang-tidy ($label) left files unanalysed"
    return 1
  fi
  local found=0 log
  for log in "$into"/*.found; do
    [ -e "$log" ] || continue
    found=1
    cat "$log"
  done
  return "$found"
}

echo "analyze: clang-tidy, native ($(echo $native_files | wc -w) files)"
echo $native_files | tidy native build/analyze-clang || status=1

echo "analyze: clang-tidy, Windows ($(echo $windows_files | wc -w) files)"
echo $windows_files | tidy windows build/analyze-windows "${windows_args[@]}" || status=1

# useStlAlgorithm is taste: a one-line loop reads as well as the algorithm.
# umaskCalled: with the Windows library loaded, cppcheck takes the POSIX
# backend's umask for the obsolete Windows one.
echo "analyze: cppcheck"
if ! cppcheck --quiet --enable=warning,performance,portability,style --std=c++20 \
    --language=c++ --library=windows --inline-suppr --error-exitcode=1 \
    --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
    --suppress=umaskCalled:core/file_io_posix.cpp \
    -I core -I net -I batch -I tests/core -j "$jobs" core net app batch fuzz bench tools; then
  status=1
fi

if [ "$status" = 0 ]; then echo "analyze: clean"; else echo "analyze: FINDINGS" >&2; fi
exit "$status"
