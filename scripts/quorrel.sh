#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the release preset and opens Quorrel's window,
# sorting the folders given (if any).
set -euo pipefail
folders=()
for arg in "$@"; do
    folders+=("$(realpath -m -- "$arg")")
done
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/bin/quorrel "${folders[@]}"
