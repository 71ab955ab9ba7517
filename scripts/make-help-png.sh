#!/usr/bin/env bash
# Renders the quick-start page samples/help.png (Help > Open manual) from the
# text below. Needs ImageMagick and the Liberation fonts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
text="$(cat <<'TEXT'
Quorvane - quick start

The program solves direct mates: White moves first and mates in n moves
against every defence (#n).

1. Open a problem file: Ctrl+O, or File > Open sample compositions.
   Ctrl+Shift+Right and Ctrl+Shift+Left go to the next and previous problem.

2. Or set up a position: click the hand tool at the bottom right corner of
   the board. Drag pieces from the palette onto the board (a right click
   removes a piece) and click the arrows beside the problem number to set
   the number of moves. Click the hand again to leave position setting:
   a position that cannot be solved is reported and stays to be mended.
   Ctrl+V pastes a FEN, moves, a copied problem or a diagram picture.

3. Solve: F5 or the Start button at the bottom left. Shift+F5, or a right
   click on Start, finds all solutions. The area under the board shows the
   pass, the memory in use and the line being examined.

4. Save: Ctrl+S writes the changes to the open file.

More in readme.txt (Help > Open readme.txt).
TEXT
)"
# One label per paragraph: ImageMagick refuses one label of the whole text.
labels=()
while IFS= read -r -d '' paragraph; do
  labels+=("label:$paragraph")
done < <(printf '%s' "$text" | awk 'BEGIN { RS = ""; ORS = "\0" } { print $0 "\n" }')
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert
"$convert" -background white -fill '#203050' -font Liberation-Sans -pointsize 16 \
  "${labels[@]}" -append -bordercolor white -border 20 \
  -alpha remove -depth 8 -define png:exclude-chunks=date,time -strip "$root/samples/help.png"
echo "Saved $root/samples/help.png"
