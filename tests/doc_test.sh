#!/usr/bin/env bash
# Checks the manual page, the installed files and the plot script.
#   doc_test.sh manual SOURCE_DIR
#   doc_test.sh install BUILD_DIR
#   doc_test.sh package BUILD_DIR
#   doc_test.sh plot SOURCE_DIR THERMTAB
set -euo pipefail
what=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

check_manual() {  # page
  # Any warning from the formatter fails the test.
  warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1)
  if [ -n "$warnings" ]; then
    echo "groff warnings: $warnings" >&2
    exit 1
  fi
  text=$(MANWIDTH=100 man -l "$1" 2>"$scratch/man.err" | col -b)
  if [ -s "$scratch/man.err" ]; then
    cat "$scratch/man.err" >&2
    exit 1
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS CHECKS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    grep -q "^$section" <<<"$text" || { echo "missing section $section" >&2; exit 1; }
  done
  for option in -i -c -l -b -s -r -t -F -C -h -? --help --version --points --beta --strict --sensor --supply \
    --adc-ref --divider --parallel --series --check --read; do
    grep -qF -- "$option" <<<"$text" || { echo "option $option not documented" >&2; exit 1; }
  done
  for item in thermfactor.inc airdenfactor.inc THERMFACTOR AIRDENFACTOR; do
    grep -qF -- "$item" <<<"$text" || { echo "$item not documented" >&2; exit 1; }
  done
}

check_installed() {  # prefix: bin/thermtab, bin/thermtab-plot, the manual page
  [ -x "$1/bin/thermtab" ] && [ -x "$1/bin/thermtab-plot" ] || { echo "programs not installed under $1" >&2; exit 1; }
  check_manual "$1/share/man/man1/thermtab.1"
  (cd "$scratch" && "$1/bin/thermtab" -i -c && [ "$(wc -l < thermfactor.inc)" -eq 265 ] && rm thermfactor.inc airdenfactor.inc)
  "$1/bin/thermtab-plot" --help | grep -q '^usage: thermtab-plot' || { echo "thermtab-plot --help" >&2; exit 1; }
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
  # The .deb as a user gets it: built, unpacked, used.
  (cd "$scratch" && cpack --config "$2/CPackConfig.cmake" -G DEB -B "$scratch/out" >/dev/null)
  deb=$(ls "$scratch"/out/thermtab_*_*.deb)
  dpkg-deb -x "$deb" "$scratch/root"
  [ "$(dpkg-deb -f "$deb" Package)" = thermtab ] || { echo "package name" >&2; exit 1; }
  check_installed "$scratch/root/usr"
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
*)
  echo "unknown check $what" >&2
  exit 2
  ;;
esac
