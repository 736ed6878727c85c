#!/usr/bin/env bash
# Fails when a C++ file of the checkout is not as clang-format (with the
# project's .clang-format) would write it; prints the places.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
