#!/usr/bin/env bash
# Set-up on a Debian 12 machine, as root or through sudo.
#   tools/setup.sh run    install what is missing, build, make and start the local database server
#                         (port 3170) and run the program
#   tools/setup.sh test   install what is missing, build and run every test (each test program
#                         starts its own throwaway server)
set -euo pipefail

mode=${1:-}
case "$mode" in run|test) shift ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

src=$(cd "$(dirname "$0")/.." && pwd)
build=${VEZ_BUILD_DIR:-$src/build}
sudo_cmd=()
[ "$(id -u)" = 0 ] || sudo_cmd=(sudo)

packages=(cmake g++ make pkg-config libgtest-dev mariadb-server mariadb-client libmysql++-dev libmariadb-dev
  libboost-all-dev qt6-base-dev qt6-tools-dev libqt6opengl6-dev libgsf-1-dev libchm-dev 7zip libsodium-dev
  fonts-liberation poppler-utils locales clang libclang-rt-14-dev)

# the tests read the report files back through a spreadsheet program
[ "$mode" = test ] && packages+=(libreoffice-calc-nogui)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# the distribution's own server is not used; ours runs from the program folder
if systemctl is-enabled mariadb >/dev/null 2>&1; then "${sudo_cmd[@]}" systemctl disable --now mariadb >/dev/null 2>&1 || true; fi

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
bin="$build/bin"

if [ "$mode" = test ]; then
  # a comma-decimal locale proves that numbers never go through the C locale
  if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
  fi
  # the readers of outside files are fuzzed for a bounded time in a clang tree of their own
  bash "$src/tools/fuzz.sh" "${VEZ_FUZZ_SECONDS:-60}"
  cd "$build"
  # the whole suite runs under the comma locale, so a number that follows the locale shows up
  LC_ALL=ru_RU.UTF-8 exec ctest --output-on-failure -j"$(nproc)" --timeout 900
fi

# run: the local server under MySQL_Server/ in the program folder
server="$bin/MySQL_Server"
if [ ! -d "$server/data" ]; then
  "$bin/vezdm_mysql" init "$server" "$bin/sql"
fi
if ! "$bin/vezdm_mysql" status "$server"; then
  "$bin/vezdm_mysql" start "$server" 3170 127.0.0.1
fi
# the program folder: vez, Languages/, the libraries and the installation list come from the build
for f in vez vezres.dll vezrtm.dll Languages/vezrus.lng; do
  [ -e "$bin/$f" ] || { echo "the build did not make $bin/$f" >&2; exit 1; }
done
if [ ! -s "$bin/files.txt" ]; then
  printf 'vez\nvezres.dll\nvezrtm.dll\nLanguages/vezrus.lng\n' >"$bin/files.txt"
fi

# the settings file points at the local server: written when missing, and its address set when it
# has none or still "NOT_SET" (what the program writes when it makes the file itself); the file can
# hold the database password, so it stays the owner's
set_local_address() {
  local ini=$1
  awk '
    /^[[:space:]]*\[/ {
      if (inDb && !done) { print "Address=127.0.0.1"; done = 1 }
      inDb = tolower($0) ~ /^[[:space:]]*\[[[:space:]]*dbserver[[:space:]]*\][[:space:]]*$/
      if (inDb) seen = 1
      print; next
    }
    inDb && !done && tolower($0) ~ /^[[:space:]]*address[[:space:]]*=/ {
      v = $0; sub(/^[^=]*=[[:space:]]*/, "", v); sub(/[[:space:]\r]+$/, "", v); gsub(/"/, "", v)
      if (v == "" || toupper(v) == "NOT_SET") print "Address=127.0.0.1"; else print
      done = 1; next
    }
    { print }
    END { if (!done) { if (!seen) print "[DBServer]"; print "Address=127.0.0.1" } }
  ' "$ini" >"$ini.new" && cat "$ini.new" >"$ini" && rm -f "$ini.new"
}
(
  umask 077
  if [ ! -f "$bin/vez.ini" ]; then
    cat >"$bin/vez.ini" <<INI
[Paths]
Learn=${bin}/Learn
LearnTreeFile=${bin}/study.tre
HelpFile=${bin}/help/vezhelp.chm
Studybook=${bin}/help/NOT_SET
[SplashWindow]
FlashFile=${bin}/splash.swf
Width=400
Height=200
PlayCycle=false
[DBServer]
Address=127.0.0.1
User=rlpht
Port=3170
INI
  fi
  set_local_address "$bin/vez.ini"
)
cd "$bin"
exec ./vez "$@"
