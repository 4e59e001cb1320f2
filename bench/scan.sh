#!/bin/sh
# Generates the benchmark tree once (about 1 GB on disk) and runs the scan benchmark on it.
#   bench/scan.sh BUILD_DIR [TREE]
set -e
build=${1:?usage: bench/scan.sh BUILD_DIR [TREE]}
tree=${2:-${TMPDIR:-/tmp}/quorrel-scan-tree}
here=$(dirname "$0")
[ -d "$tree" ] || "$here/../tools/gen-scan-tree" "$tree"
"$build/bench/bench_scan" "$tree"
