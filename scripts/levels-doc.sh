#!/bin/sh
# Measures every shipped level with pp-grade and writes docs/levels.md with
# a contact sheet of each pack (docs/levels-PACK.png). Run it after changing
# levels/, from a built tree:
#
#   scripts/levels-doc.sh [BUILD_DIR]      (default: build)
#
# It takes a while: every level is played some thousands of times.
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
tools=$build/tools
packs=$build/game/packs
jobs=${PP_JOBS:-8}
nudges=24
randoms=1000
out=docs/levels.md

for t in pp-grade pp-shot; do
    [ -x "$tools/$t" ] || { echo "levels-doc: build $t first" >&2; exit 1; }
done

# "--force I X Y P" for each solution line of a source.
solution() {
    awk '{ sub(/#.*/, "") } $1 == "solution" { printf " --force %s %s %s %s", $2, $3, $4, $5 }' "$1"
}

# The source's ideas, as it states them.
ideas() {
    awk '{ sub(/#.*/, "") } $1 == "teaches" || $1 == "needs" { s = s (s ? "; " : "") $0 } END { print s }' "$1" |
        sed 's/  */ /g'
}

{
cat <<EOF
# The levels

Every level we ship, pack by pack in the order they are played: what each
teaches or needs (its source says so, and the tests hold it to that), and
how hard it measured. The figures are \`pp-grade\`'s, played with the game's
own code, seed 1, up to 10,000 frames a play:

- **Random wins**: the share of $randoms settings drawn at random (every force
  anywhere on the map, at any power) that win the level: how often a player
  would stumble on a win.
- **Solver effort**: the tries \`pp-solve\`'s search (its default options,
  from the forces as the script puts them) makes before one scores the
  level's rate plus 10 points.
- **Nudges won**: of $nudges nudges of the stored winning setting (each moved
  force by up to 6 pixels each way, each force it names by up to 8 power
  steps), how many still win: how steady a hand the level asks for.
- **Difficulty**: the three together, roughly the tries a player needs: the
  geometric mean of the random settings tried per win ($randoms over the
  random wins, none counting as half a win) and the solver's effort,
  divided by the share of nudges won, since a win that must be held
  exactly is harder to find and to keep. Where the solver found nothing,
  its tries count as its effort and the figure is a least ("> N").

The voyages and the zenith puzzles are played in the order of their
difficulty. The lessons go by their ideas, each built on the ones before:
their difficulty rises from the first lessons to the two-force ones at the
end, while the lesson that brings a new idea is often easier than the
practice before it, so that the idea is first met where it is plain.

Written by \`scripts/levels-doc.sh\`.
EOF
for dir in levels/*/; do
    pack=$(basename "$dir")
    [ -f "$packs/$pack.zip" ] || continue
    "$tools/pp-shot" --levels "$packs/$pack.zip" "docs/levels-$pack.png"
    printf '\n## %s\n\n![The levels of %s](levels-%s.png)\n\n' "$pack" "$pack" "$pack"
    echo "| # | Level | Idea | Size | Rate | Random wins | Solver effort | Nudges won | Difficulty |"
    echo "|---:|---|---|---|---:|---:|---:|---:|---:|"
    n=0
    for src in "$dir"*.lvl; do
        n=$((n + 1))
        # shellcheck disable=SC2046
        grade=$("$tools/pp-grade" "$packs/$pack.zip" "$n" $(solution "$src") \
            --nudges $nudges --random $randoms --effort --jobs "$jobs")
        echo "$grade" | awk -v n="$n" -v ideas="$(ideas "$src")" '
            /^level / { match($0, /"[^"]*"/); name = substr($0, RSTART + 1, RLENGTH - 2)
                        match($0, /rate [0-9]+/); rate = substr($0, RSTART + 5, RLENGTH - 5)
                        match($0, /[0-9]+x[0-9]+/); size = substr($0, RSTART, RLENGTH); sub("x", " × ", size) }
            /^random / { match($0, /\([0-9.]+ %\)/); random = substr($0, RSTART + 1, RLENGTH - 2)
                         sub(":", "", $2); tries = $2 / ($3 > 0 ? $3 : 0.5) }
            /^nudges / { sub(":", "", $2); nudged = $3 " of " $2; held = ($3 > 0 ? $3 : 0.5) / $2 }
            /^solver effort / { effort = $3; solver = $3 }
            /^solver found nothing/ { effort = "none found"; solver = $5; over = "> " }
            END { printf "| %d | %s | %s | %s | %s %% | %s | %s | %s | %s%d |\n", n, name, ideas, size, rate, random,
                         effort, nudged, over, sqrt(tries * solver) / held + 0.5 }'
    done
done
} > "$out.part"
mv "$out.part" "$out"
echo "levels-doc: wrote $out"
