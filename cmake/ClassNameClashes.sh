#!/usr/bin/env bash
# Fails when two files define a class or struct of one name at global scope. Such a pair breaks the program even when
# it defines no symbol (two layouts of one record), which the symbol check (SymbolClashes.sh) cannot see. A definition
# is a line "class Name" or "struct Name" at the start of a line outside every namespace block, as the house style
# writes them; classes in namespaces and nested classes are indented or scoped and are not counted.
#
# Usage: ClassNameClashes.sh ROOT FOLDER...   (the folders' .h and .cpp files, relative to ROOT)
set -euo pipefail
cd "$1"
shift

find "$@" -name '*.h' -o -name '*.cpp' | sort | while read -r file; do
    awk -v file="$file" '
        /^namespace( [A-Za-z_:]+)?( \{)?$/ { depth++; next }
        /^} \/\/ namespace/ { depth--; next }
        depth == 0 && /^(class|struct) [A-Za-z_][A-Za-z0-9_]*( final)?( *:.*)?$/ { print $2, file }' "$file"
done | sort -k1,1 -s | awk '
    $1 == previous { places = places "\n    " $2; count++; next }
    { if (count > 1) { clashes++; print previous "\n" places } previous = $1; places = "    " $2; count = 1 }
    END {
        if (count > 1) { clashes++; print previous "\n" places }
        if (clashes > 0) { print clashes " class name(s) defined more than once"; exit 1 }
    }'
