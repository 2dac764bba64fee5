#!/usr/bin/env bash
# Checks the manual page, the installed files and the plot script.
#   doc_test.sh manual SOURCE_DIR
#   doc_test.sh install BUILD_DIR
#   doc_test.sh package BUILD_DIR [lintian|no-lintian] [PAGE]
#   doc_test.sh plot SOURCE_DIR THERMTAB
#   doc_test.sh examples SOURCE_DIR THERMTAB
set -euo pipefail
what=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

check_page() {  # page (.gz or not): formats without a warning; sets $text
  # Any warning from the formatter fails the test.
  warnings=$(zcat -f "$1" | groff -man -Tutf8 -ww -z 2>&1)
  if [ -n "$warnings" ]; then
    echo "groff warnings in $1: $warnings" >&2
    exit 1
  fi
  text=$(MANWIDTH=100 man -l "$1" 2>"$scratch/man.err" | col -b)
  if [ -s "$scratch/man.err" ]; then
    cat "$scratch/man.err" >&2
    exit 1
  fi
}

check_manual() {  # page
  check_page "$1"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS CHECKS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    grep -q "^$section" <<<"$text" || { echo "missing section $section" >&2; exit 1; }
  done
  for option in -i -c -l -b -s -r -t -F -C -h -? --help --version --points --beta --strict --sensor --supply \
    --adc-ref --divider --parallel --series --check --read --page --open-page --completions; do
    grep -qF -- "$option" <<<"$text" || { echo "option $option not documented" >&2; exit 1; }
  done
  for item in thermfactor.inc airdenfactor.inc THERMFACTOR AIRDENFACTOR; do
    grep -qF -- "$item" <<<"$text" || { echo "$item not documented" >&2; exit 1; }
  done
}

check_installed() {  # prefix: bin/thermtab, bin/thermtab-plot, the manual page
  [ -x "$1/bin/thermtab" ] && [ -x "$1/bin/thermtab-plot" ] || { echo "programs not installed under $1" >&2; exit 1; }
  check_manual "$1/share/man/man1/thermtab.1.gz"
  check_page "$1/share/man/man1/thermtab-plot.1.gz"
  (cd "$scratch" && "$1/bin/thermtab" -i -c && [ "$(wc -l < thermfactor.inc)" -eq 265 ] && rm thermfactor.inc airdenfactor.inc)
  # The manual's example, on the tables installed where it says they are.
  (cd "$scratch" && "$1/bin/thermtab" --points "$1/share/doc/thermtab/examples/ntc-10k-epcos-b57330v2103.csv" -c -i \
    --strict && rm thermfactor.inc airdenfactor.inc) || { echo "the manual's example on the installed examples" >&2; exit 1; }
  "$1/bin/thermtab-plot" --help | grep -q '^usage: thermtab-plot' || { echo "thermtab-plot --help" >&2; exit 1; }
  # The completions, as each shell finds them; bash's offers what the option
  # table holds.
  for f in bash-completion/completions/thermtab zsh/vendor-completions/_thermtab fish/vendor_completions.d/thermtab.fish; do
    [ -s "$1/share/$f" ] || { echo "completion share/$f not installed" >&2; exit 1; }
  done
  offered=$(bash -c 'source "$1"
    COMP_WORDS=(thermtab --sen); COMP_CWORD=1; _thermtab; echo "${COMPREPLY[*]}"
    COMP_WORDS=(thermtab --sensor bo); COMP_CWORD=2; _thermtab; echo "${COMPREPLY[*]}"' _ "$1/share/bash-completion/completions/thermtab")
  [ "$offered" = $'--sensor\nbosch-2k5' ] || { echo "bash completion offered: $offered" >&2; exit 1; }
  if command -v zsh >/dev/null; then zsh -n "$1/share/zsh/vendor-completions/_thermtab" || exit 1; fi
  if command -v fish >/dev/null; then fish -n "$1/share/fish/vendor_completions.d/thermtab.fish" || exit 1; fi
}

case $what in
manual)
  check_manual "$2/doc/thermtab.1"
  ;;
install)
  cmake --install "$2" --prefix "$scratch/prefix" >/dev/null
  check_installed "$scratch/prefix"
  ;;
package)
  # A build without the page makes no package: one without thermtab.html
  # would not be what the README and the manual say the package holds.
  if [ -z "${4:-}" ]; then
    status=0
    (cd "$scratch" && cpack --config "$2/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.out" 2>&1) ||
      status=$?
    [ "$status" != 0 ] || { echo "a package was made without the page" >&2; exit 1; }
    grep -q "thermtab.html is not built, so the package would lack it" "$scratch/cpack.out" ||
      { echo "cpack did not say why: $(cat "$scratch/cpack.out")" >&2; exit 1; }
    ! ls "$scratch"/out/*.deb >/dev/null 2>&1 || { echo "a .deb was left behind" >&2; exit 1; }
    exit 0
  fi
  # The .deb as a user gets it: built, unpacked, used.
  (cd "$scratch" && cpack --config "$2/CPackConfig.cmake" -G DEB -B "$scratch/out" >/dev/null)
  deb=$(ls "$scratch"/out/thermtab_*_*.deb)
  dpkg-deb -x "$deb" "$scratch/root"
  [ "$(dpkg-deb -f "$deb" Package)" = thermtab ] || { echo "package name" >&2; exit 1; }
  check_installed "$scratch/root/usr"
  # The page, byte for byte, found by --page from where the program is, and
  # the menu entry that opens it.
  cmp -s "$4" "$scratch/root/usr/share/thermtab/thermtab.html" || { echo "the page is not in the package" >&2; exit 1; }
  [ "$("$scratch/root/usr/bin/thermtab" --page)" = "$scratch/root/usr/share/thermtab/thermtab.html" ] ||
    { echo "--page does not find the packaged page" >&2; exit 1; }
  grep -qx 'Exec=thermtab --open-page' "$scratch/root/usr/share/applications/thermtab.desktop" ||
    { echo "no menu entry for the page" >&2; exit 1; }
  # With no browser to start, --open-page says so (status 1), naming the page to open by hand.
  status=0
  opened=$(PATH=/nonexistent "$scratch/root/usr/bin/thermtab" --open-page 2>&1) || status=$?
  [ "$status" = 1 ] && [ "$opened" = "$scratch/root/usr/bin/thermtab: cannot open $scratch/root/usr/share/thermtab/thermtab.html: no browser could be started; open it in a browser by hand" ] ||
    { echo "--open-page with no browser: status $status, $opened" >&2; exit 1; }
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$scratch/root/usr/share/applications/thermtab.desktop" || exit 1
  fi
  # What a distribution asks of a package: lintian finds no error, and warns
  # of nothing but what is overridden with its reason.
  [ "${3:-lintian}" = lintian ] || exit 0
  if ! command -v lintian >/dev/null; then
    echo "lintian is missing" >&2
    exit 1
  fi
  lintian --fail-on error,warning "$deb" 2>&1 | grep -v "running with root privileges" || true
  lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || { echo "lintian found faults" >&2; exit 1; }
  ;;
plot)
  plot=$2/tools/plot-table
  cd "$scratch"
  "$3" > table.txt
  "$plot" curve.svg < table.txt
  # One plot group per curve (temperature, coolant byte as flashed, density),
  # each with a point per count 1..254; the legend names them, the title is the label.
  python3 - curve.svg <<'PY'
import re, sys
svg = open(sys.argv[1]).read()
groups = re.split(r'<g id="gnuplot_plot_', svg)[1:]
# A curve's path starts with its legend sample (two points).
points = [max(len(re.findall(r"[ML]\s*[-\d.]+,[-\d.]+", d)) for d in re.findall(r"d='([^']*)'", g)) - 2
          for g in groups]
titles = re.findall(r"<title>([^<]*)</title>", svg)
for want in ("temperature (°F)", "coolant byte as flashed (°F, held to -40..215)", "density factor (%)"):
    if want not in titles:
        sys.exit(f"no curve named {want!r}: {titles}")
if points != [254, 254, 254]:
    sys.exit(f"curves and their points: {points}")
if "thermtab: GM 121 463 12 sensor data." not in svg:
    sys.exit("the label is not the title")
PY
  # The confirmation block's points are marked: three, for three points.
  "$3" -t0,70,100 -r6000,450,190 -C | "$plot" points.svg
  python3 - points.svg <<'PY'
import re, sys
svg = open(sys.argv[1]).read()
parts = re.split(r'<g id="gnuplot_plot_\d+" ><title>', svg)[1:]
groups = {p.split("</title>")[0]: p for p in parts}
marks = groups.get("measured points (°F)", "").count("<use xlink:href='#gpPt")
if marks != 3 + 1:  # the legend's sample and one a point
    sys.exit(f"measured points: {marks} marks in {list(groups)}")
PY
  # The report of --tolerance: how far each count may be off, both sides, on
  # an axis of their own: the y axis spans the band's few degrees, not the curve's hundreds.
  "$3" --sensor gm --tolerance 1,1,0.1 | "$plot" band.svg
  python3 - band.svg <<'PY'
import re, sys
svg = open(sys.argv[1]).read()
titles = re.findall(r"<title>([^<]*)</title>", svg)
for want in ("colder side (lowest - own)", "hotter side (highest - own)"):
    if want not in titles:
        sys.exit(f"no curve named {want!r}: {titles}")
if "how far each count can be trusted (R25 ±1 %, B ±1 %" not in svg:
    sys.exit("the tolerances are not in the title")
if "how far the true temperature may be from it (°F)" not in svg:
    sys.exit("the band's axis is not its own")
# The y axis's tick labels come first, rising: the band's size (a few
# degrees for 1 %), not the curve's hundreds.
ticks = [float(t) for t in re.findall(r"<text><tspan[^>]*>\s*(-?[\d.]+)\s*</tspan></text>", svg)]
y = ticks[:1]
for t in ticks[1:]:
    if t <= y[-1]:
        break
    y.append(t)
if len(y) < 3 or max(abs(t) for t in y) > 20:
    sys.exit(f"the y axis's tick labels: {y}")
PY
  # Temperatures that are not numbers: one line saying so, no picture.
  status=0
  "$3" -t0,50,100 -r1000,1000,200 -C 2>/dev/null | "$plot" nan.svg 2> err.txt || status=$?
  [ "$status" = 1 ] && [ ! -e nan.svg ] && [ "$(wc -l < err.txt)" = 1 ] && grep -q "not numbers" err.txt ||
    { echo "table of nan: status $status, $(cat err.txt)" >&2; exit 1; }
  status=0
  "$plot" --frobnicate 2> err.txt || status=$?
  [ "$status" = 2 ] && grep -q "unknown option --frobnicate" err.txt || { echo "unknown option: $status" >&2; exit 1; }
  # Include files: one curve a file, 254 points each (steps), named by the file.
  mkdir old && (cd old && "$3" -t0,70,100 -r6000,450,190 -C -c) && "$3" -c -i
  "$plot" old/thermfactor.inc thermfactor.inc files.svg
  "$plot" airdenfactor.inc air.svg
  python3 - files.svg air.svg <<'PY'
import re, sys
for name, want in ((sys.argv[1], ["old/thermfactor.inc: coolant byte as the temperature it stands for (°F)",
                                  "thermfactor.inc: coolant byte as the temperature it stands for (°F)"]),
                   (sys.argv[2], ["airdenfactor.inc: air byte (density factor, %)"])):
    titles = re.findall(r"<title>([^<]*)</title>", open(name).read())
    if [t for t in titles if t in want] != want:
        sys.exit(f"{name}: curves {titles}")
PY
  printf 'THERMFACTOR:\n\tDW\t1\n' > bad.inc
  status=0
  "$plot" bad.inc bad.svg 2> err.txt || status=$?
  [ "$status" != 0 ] && [ ! -e bad.svg ] && grep -q "bad.inc: line 2: not a DB line" err.txt ||
    { echo "bad include file: status $status, $(cat err.txt)" >&2; exit 1; }
  # Help goes to standard output and makes no picture named -h.
  "$plot" -h > help.txt
  "$plot" --help | grep -q '^usage: plot-table' || { echo "no usage from --help" >&2; exit 1; }
  [ ! -e -h ] && grep -q '^usage:' help.txt || { echo "-h wrote a picture or no usage" >&2; exit 1; }
  # A gnuplot that fails: its message, a failing status, no picture left.
  mkdir fake && printf '#!/bin/sh\necho "gnuplot: broken on purpose" >&2\nexit 1\n' > fake/gnuplot && chmod +x fake/gnuplot
  status=0
  PATH="$scratch/fake:$PATH" "$plot" failed.svg < table.txt 2> err.txt || status=$?
  [ "$status" != 0 ] && [ ! -e failed.svg ] && grep -q "broken on purpose" err.txt ||
    { echo "failed plot: status $status, $(ls), $(cat err.txt)" >&2; exit 1; }
  ;;
examples)
  # README's table of long options is the program's: the same names with the
  # same values as --help lists, in any order.
  sed -n -E 's/^\| `--([a-z0-9-]+)` \| *`?([^`|]*)`? *\|.*/\1 \2/p' "$2/README.md" | sed 's/ *$//' | sort > "$scratch/readme-options"
  "$3" --help | sed -n -E 's/^  --([a-z0-9-]+)( ([^ ]+))?.*/\1 \3/p' | sed 's/ *$//' | sort > "$scratch/help-options"
  diff "$scratch/help-options" "$scratch/readme-options" >&2 || { echo "README's long options differ from --help's" >&2; exit 1; }
  # Every example of README and the reference, run as written, in order, in a
  # directory that holds what the project ships (examples/), each document
  # from an empty one: what the terminal shows must be what they show.
  src=$2 program=$3
  mkdir -p "$scratch/bin"
  ln -s "$3" "$scratch/bin/thermtab"
  ln -s "$src/tools/plot-table" "$scratch/bin/thermtab-plot"
  fresh() {  # a directory as a reader starts in: examples/, and the earlier table the plotting examples compare with
    rm -rf "$scratch/run" && mkdir -p "$scratch/run/old" && cp -r "$src/examples" "$scratch/run/" &&
      (cd "$scratch/run/old" && "$program" -c -i)
  }
  for doc in README.md doc/reference.md; do
    fresh
    python3 "$src/tests/doc_examples.py" "$src/$doc" "$scratch/run" "$scratch/bin" || exit 1
  done
  # The manual pages' EXAMPLES show no output: each must run (status 0).
  fresh
  for page in "$src/doc/thermtab.1" "$src/doc/thermtab-plot.1"; do
    sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$page" | grep -E '^thermtab' | sed 's/\\-/-/g' |
      sed 's|\\\*(EX|examples/|g'  # the examples' folder as installed; here a copy of the source's
  done > "$scratch/commands"
  [ "$(wc -l < "$scratch/commands")" -ge 5 ] || { echo "too few manual examples: $(cat "$scratch/commands")" >&2; exit 1; }
  while IFS= read -r command; do
    status=0
    (cd "$scratch/run" && PATH="$scratch/bin:$PATH" bash -c "$command" </dev/null >"$scratch/out" 2>"$scratch/err") || status=$?
    [ "$status" = 0 ] || { echo "example failed (status $status): $command" >&2; cat "$scratch/err" >&2; exit 1; }
  done < "$scratch/commands"
  ;;
*)
  echo "unknown check $what" >&2
  exit 2
  ;;
esac
