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
  fonts-liberation poppler-utils locales)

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
  cd "$build"
  exec ctest --output-on-failure -j"$(nproc)" --timeout 900
fi

# run: the local server under MySQL_Server/ in the program folder
server="$bin/MySQL_Server"
if [ ! -d "$server/data" ]; then
  "$bin/vezdm_mysql" init "$server" "$bin/sql"
fi
if ! "$bin/vezdm_mysql" status "$server"; then
  "$bin/vezdm_mysql" start "$server" 3170 127.0.0.1
fi
if [ ! -f "$bin/vez.ini" ]; then
  cat >"$bin/vez.ini" <<INI
[Paths]
Learn=${bin}/Learn
LearnTreeFile=${bin}/study.tre
HelpFile=${bin}/HELP/vezhelp.chm
Studybook=${bin}/HELP/NOT_SET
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
if [ ! -s "$bin/files.txt" ]; then
  echo "vezdm_mysql" >"$bin/files.txt"
fi
cd "$bin"
exec ./vez "$@"
