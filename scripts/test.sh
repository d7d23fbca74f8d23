#!/bin/sh
# Builds everything (Release, with AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# the tests, then builds the web page and tests it in headless Chromium against the recorder.
set -e
cd "$(dirname "$0")/.."
sh scripts/packages.sh $(cat scripts/build-packages.txt scripts/test-packages.txt)
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNCHAINED_SANITIZE=ON
cmake --build build-tests
(cd build-tests && ctest --output-on-failure -j "$(nproc)")
UNCHAINED_RECORD=build-tests/unchained-record sh scripts/web.sh --test
