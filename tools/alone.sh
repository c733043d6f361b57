#!/usr/bin/env bash
# Compiles every source file that a unity build puts in a batch on its own, syntax only, with the
# flags of its batch: a file that compiles only because an earlier file of its batch brought an
# include fails here at once, not in a plain build elsewhere. Files outside batches, and the first
# file of each, are compiled alone by the build itself and are not looked at.
#   tools/alone.sh [build tree]     (default: build/; the tree must be configured with unity batches)
# Exit 1 naming every file that does not compile alone.
set -euo pipefail
shopt -s extglob
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
db="$build/compile_commands.json"
[ -f "$db" ] || { echo "alone: no $db (configure the tree first)" >&2; exit 2; }

# One line per file to check: the batch's command with the batch replaced by the file. CMake
# writes the database one key per line; the command is JSON-escaped (only \" and \\ occur).
jobs=$(mktemp)
trap 'rm -f -- "$jobs"' EXIT
dir= cmd=
while IFS= read -r line; do
  case $line in
    *'"directory": "'*) dir=${line#*\"directory\": \"}; dir=${dir%\",} ;;
    *'"command": "'*) cmd=${line#*\"command\": \"}; cmd=${cmd%\",} ;;
    *'"file": "'*/Unity/unity_*_cxx.cxx'"'*)
      file=${line#*\"file\": \"}; file=${file%\"*}
      cmd=${cmd//\\\\/$'\1'}; cmd=${cmd//\\\"/\"}; cmd=${cmd//$'\1'/\\}
      # the object file goes nowhere: -fsyntax-only writes none
      cmd=${cmd/ -o +([^ ]) / }
      # the first file of a batch is compiled with nothing before it already, and files the build
      # generates (resources, meta-objects) are not ours to look at
      first=1
      while IFS= read -r inc; do
        case $inc in '#include "'*'"') one=${inc#\#include \"}; one=${one%\"} ;; *) continue ;; esac
        if [ "$first" = 1 ]; then first=0; continue; fi
        case $one in "$src"/*) ;; *) continue ;; esac
        printf '%s\t%s\t%s\n' "$dir" "$one" "${cmd/ -c $file/ -fsyntax-only -c $one}" >>"$jobs"
      done <"$file"
      ;;
  esac
done <"$db"
count=$(wc -l <"$jobs")
if [ "$count" = 0 ]; then
  echo "alone: no batches in $build (not a unity build)"
  exit 0
fi

failed=$(mktemp)
trap 'rm -f -- "$jobs" "$failed"' EXIT
# shellcheck disable=SC2016
tr '\n' '\0' <"$jobs" | xargs -0 -P "${ALONE_JOBS:-$(nproc)}" -n 1 bash -c '
  IFS=$'"'"'\t'"'"' read -r dir file cmd <<<"$1"
  if ! out=$(cd "$dir" && eval "$cmd" 2>&1); then
    printf "%s\n" "$file" >>"'"$failed"'"
    printf "alone: %s does not compile on its own:\n%s\n" "$file" "$(printf "%s\n" "$out" | head -n 20)" >&2
  fi' _
if [ -s "$failed" ]; then
  echo "alone: $(wc -l <"$failed") of $count files lean on their batch" >&2
  exit 1
fi
echo "alone: $count files of unity batches compile on their own"
