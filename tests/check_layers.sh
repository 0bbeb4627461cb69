#!/usr/bin/env bash
# check_layers.sh: the engine folders form a stack; a file may include only its own folder and
# the folders below it. Prints each include that reaches upward (file and line) and fails when
# there is one. The order is read from GW_FOLDERS in CMakeLists.txt; folders named by GW_BESIDE
# stand beside the top folder: they may include what it may, and nothing includes them.
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
order=$(sed -n 's/^set(GW_FOLDERS \(.*\))$/\1/p' "$root/CMakeLists.txt")
beside=$(sed -n 's/^set(GW_BESIDE \(.*\))$/\1/p' "$root/CMakeLists.txt")
if [ -z "$order" ]; then
    echo "check_layers: no GW_FOLDERS line in CMakeLists.txt"
    exit 2
fi
# A folder's files include those of its subfolders (platform/device3d/ is part of platform/).
shopt -s globstar
files=()
for f in $order $beside; do
    [ -d "$root/$f" ] && files+=("$root/$f"/**/*.h "$root/$f"/**/*.cpp)
done
grep -Hn '#include "[^"]*/' "${files[@]}" 2>/dev/null |
    awk -v root="$root/" -v order="$order" -v beside="$beside" '
    BEGIN {
        n = split(order, o, " ")
        for (i = 1; i <= n; i++) rank[o[i]] = i
        m = split(beside, b, " ")
        for (i = 1; i <= m; i++) rank[b[i]] = n
        bad = 0
    }
    {
        path = $0
        sub("^" root, "", path)
        split(path, parts, ":")
        file = parts[1]; line = parts[2]
        split(file, dirs, "/"); own = dirs[1]
        if (!match($0, /#include "[^"\/]*\//)) next
        inc = substr($0, RSTART + 10, RLENGTH - 11)
        if (inc == own) next
        if (!(inc in rank)) {
            printf "%s:%s: includes \"%s/\", a folder outside the stack\n", file, line, inc
            bad = 1
        } else if (rank[inc] >= rank[own]) {
            printf "%s:%s: %s/ includes %s/, which is not below it\n", file, line, own, inc
            bad = 1
        }
    }
    END { exit bad }'
status=$?
if [ $status -ne 0 ]; then
    echo "check_layers: upward includes found (stack: $order; beside the top: ${beside:-none})"
    exit 1
fi
echo "check_layers: every include points down the stack ($order${beside:+; beside the top: $beside})"
