#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the release preset and sorts the folders given.
#   scripts/sort.sh FOLDER... [--output DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)" --target quorrel-sort >/dev/null)
exec "$root/build/release/tools/quorrel-sort" "$@"
