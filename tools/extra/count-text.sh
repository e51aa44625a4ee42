#!/bin/sh
# Instructions of tarvok_sniff under callgrind, extra rules off and on: for each built 64 KiB
# head of tools/extra/count-text.cpp, or for the first 4 KiB of each file of a list (the sum).
#   sh tools/extra/count-text.sh [LIST]
set -e
bin=$(sh "$(dirname "$0")/run.sh" --build count-text)
count() {
  valgrind --tool=callgrind --toggle-collect=tarvok_sniff --callgrind-out-file=/dev/null \
    "$bin" "$1" "$2" 2>&1 | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
answer() { "$bin" "$1" "$2" 2>&1 | sort | uniq -c | sort -rn | head -1 | awk '{print $2}'; }
if [ $# -ge 1 ]; then
  cases="list:$1"
else
  cases=$("$bin" names 0)
fi
printf '%-18s %12s %12s %7s  %s\n' case "off (Ir)" "on (Ir)" ratio "answer with the rules"
for c in $cases; do
  off=$(count "$c" 0)
  on=$(count "$c" 1)
  printf '%-18s %12s %12s %7s  %s\n' "$c" "$off" "$on" \
    "$(awk -v a="$on" -v b="$off" 'BEGIN{printf "%.2fx", a/b}')" "$(answer "$c" 1)"
done
