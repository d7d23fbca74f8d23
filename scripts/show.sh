#!/bin/sh
# Builds the show (Release) and starts it.
set -e
cd "$(dirname "$0")/.."
sh scripts/packages.sh $(cat scripts/build-packages.txt)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNCHAINED_TESTS=OFF -DUNCHAINED_BENCHMARKS=OFF
cmake --build build --target unchained unchained-record
exec ./build/unchained
