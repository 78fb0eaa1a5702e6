#!/usr/bin/env bash
# The manual page as man shows it at 80 columns: no line it cannot break or fill.
# Argument: the manual page (tavolin.1).
set -euo pipefail
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }
warnings=$(MANWIDTH=80 man --warnings -l - <"$1" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    printf 'the manual page at 80 columns:\n%s\n' "$warnings" >&2
    exit 1
fi
echo PASS
