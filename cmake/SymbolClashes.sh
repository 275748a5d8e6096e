#!/usr/bin/env bash
# Fails when two object files of the given static libraries define the same strong symbol. Engine classes live in the
# global namespace under the names they are given, so two libraries that each define a class of one name (its class
# descriptor, its functions) link only as long as no program pulls both; this check finds them before one does.
# Weak, unique, common and local symbols (inline functions, templates, statics) are not counted: the linker merges
# those or keeps them apart.
#
# Usage: SymbolClashes.sh NM LIBRARY...
set -euo pipefail
nm_program=$1
shift

# One line per strong definition: symbol, library and member. nm -A prints "library:member:address type symbol".
for library in "$@"; do
    "$nm_program" -A -g --defined-only "$library" | awk -v library="$(basename "$library")" '
        $(NF - 1) ~ /^[TDBRGS]$/ {
            member = $1
            sub(/:[0-9a-f]*$/, "", member)
            sub(/^.*:/, "", member)
            print $NF, library "(" member ")"
        }'
done | sort -k1,1 -s | awk '
    $1 == previous { places = places "\n    " $2; count++; next }
    { if (count > 1) { clashes++; print previous "\n" places } previous = $1; places = "    " $2; count = 1 }
    END {
        if (count > 1) { clashes++; print previous "\n" places }
        if (clashes > 0) { print clashes " symbol(s) defined more than once"; exit 1 }
    }' | { if command -v c++filt > /dev/null; then c++filt; else cat; fi; }
