#!/usr/bin/env bash
# Times the script engine against Lua 5.4 and Python 3 on the same loop, as whole processes.
#   bench/script/run.sh [BUILD_DIR]   (default build; needs hyperfine, lua5.4, python3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build}/bin/Calvetta
export QT_QPA_PLATFORM=offscreen
hyperfine --warmup 1 --runs 10 --export-markdown "${TMPDIR:-/tmp}/vel-bench.md" \
  -n vel "$bin $here/loop.vel" \
  -n lua "lua5.4 $here/loop.lua" \
  -n python "python3 $here/loop.py"
