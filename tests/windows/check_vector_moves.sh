#!/usr/bin/env bash
# Checks that Windows binaries hold no aligned 32- or 64-byte vector move to or from memory:
# Windows aligns the stack to 16 bytes only, so such a move of a spilled vector can fault.
#   check_vector_moves.sh OBJDUMP FILE...
set -uo pipefail
objdump=$1
shift
failed=0
for file in "$@"; do
    listing=$("$objdump" -d --no-show-raw-insn "$file") || {
        echo "FAIL: $file cannot be disassembled"
        failed=1
        continue
    }
    # vmovaps, vmovapd, vmovdqa, vmovdqa32 and vmovdqa64 on YMM or ZMM registers with a memory
    # operand (parentheses).
    aligned=$(grep -E $'\tv(movap[sd]|movdqa(32|64)?)[[:space:]].*%[yz]mm' <<<"$listing" |
        grep -F '(' || true)
    count=$(grep -c . <<<"$aligned" || true)
    [ -n "$aligned" ] || count=0
    echo "$file: $count aligned wide vector moves to or from memory"
    if [ "$count" -ne 0 ]; then
        head -5 <<<"$aligned"
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "vector move check: OK"
exit $failed
