#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the committed .clang-format;
# `make format` mends it. Runs from the source tree (CTest's tst_format).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "check-format: not a git checkout; nothing to compare" >&2
  exit 0
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
