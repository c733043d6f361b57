#!/usr/bin/env bash
# Set-up on a Debian 12 machine, through sudo or as a user who has every package.
#   tools/setup.sh run    install what is missing, build, make and start the local database server
#                         (port 3170) and run the program
#   tools/setup.sh test   install what is missing, build and run every test (each test program
#                         starts its own throwaway server)
# Root is used only to install packages and the locale. Started through sudo, the build, the
# server and the program run as the user who called sudo when that user owns the checkout.
# The run command serves other workstations when given VEZDM_BIND (an address of this machine,
# default 127.0.0.1) and VEZDM_PASSWORD (the database account's password, written to vez.ini).

# The desktop user who builds and runs: the caller of sudo when the checkout is his; otherwise
# whoever runs this script.
desktop_user() { # checkout
  if [ "$(id -u)" = 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] &&
    [ "$(stat -c %U -- "$1")" = "$SUDO_USER" ]; then
    echo "$SUDO_USER"
  else
    id -un
  fi
}
# Sets a key of section DBServer in a settings file. A file that holds a password ends readable by
# its owner alone, whatever mode it had: it is made so before the password goes in, and the new text
# is written from a file only the owner can read.
set_db_key() { # file key value always(0/1)
  local new="$1.new"
  (umask 077 && rm -f -- "$new" && KEY=$2 VALUE=$3 ALWAYS=$4 awk '
    function put() { print ENVIRON["KEY"] "=" ENVIRON["VALUE"]; done = 1 }
    /^[[:space:]]*\[/ {
      if (inDb && !done) put()
      inDb = tolower($0) ~ /^[[:space:]]*\[[[:space:]]*dbserver[[:space:]]*\][[:space:]]*$/
      if (inDb) seen = 1
      print; next
    }
    inDb && !done && tolower($0) ~ ("^[[:space:]]*" tolower(ENVIRON["KEY"]) "[[:space:]]*=") {
      v = $0; sub(/^[^=]*=[[:space:]]*/, "", v); sub(/[[:space:]\r]+$/, "", v); gsub(/"/, "", v)
      if (ENVIRON["ALWAYS"] == 1 || v == "" || toupper(v) == "NOT_SET") put(); else { print; done = 1 }
      next
    }
    { print }
    END { if (!done) { if (!seen) print "[DBServer]"; put() } }
  ' "$1" >"$new") || { rm -f -- "$new"; return 1; }
  if grep -qi '^[[:space:]]*password[[:space:]]*=[[:space:]]*[^[:space:]]' -- "$new"; then
    chmod 600 -- "$1" || { rm -f -- "$new"; return 1; }
  fi
  cat -- "$new" >"$1" && rm -f -- "$new"
}
# sourced (by the tests of the functions above), it defines and does nothing more
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

set -euo pipefail

mode=${1:-}
case "$mode" in run|test) shift ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

src=$(cd "$(dirname "$0")/.." && pwd)
build=${VEZ_BUILD_DIR:-$src/build}
sudo_cmd=()
[ "$(id -u)" = 0 ] || sudo_cmd=(sudo)

packages=(cmake g++ make ninja-build pkg-config libgtest-dev mariadb-server mariadb-client libmysql++-dev libmariadb-dev
  libboost-all-dev qt6-base-dev qt6-tools-dev qt6-translations-l10n libqt6opengl6-dev libgsf-1-dev libchm-dev libxcb1-dev fp-utils-3.2.2 7zip libsodium-dev
  fonts-liberation poppler-utils locales clang libclang-rt-14-dev zlib1g-dev)
# the print system's library: whether a printer takes the program's documents
packages+=(libcups2-dev)

# the tests read the report files back through a spreadsheet program, and run the suites that need
# a real display each on a virtual X server of its own
[ "$mode" = test ] && packages+=(libreoffice-calc-nogui xvfb xauth)
# and the suites that test what a window manager does on such a server with openbox in it, driven
# through the X server's test extension
[ "$mode" = test ] && packages+=(openbox libx11-dev libxtst-dev)

# what needs root: packages, the locale of the tests, the distribution's own server
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "$mode" = test ] && ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  # a comma-decimal locale proves that numbers never go through the C locale
  "${sudo_cmd[@]}" sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
if [ "$(id -u)" = 0 ]; then
  # the distribution's own server is not used; ours runs from the program folder
  if systemctl is-enabled mariadb >/dev/null 2>&1; then systemctl disable --now mariadb >/dev/null 2>&1 || true; fi

  user=$(desktop_user "$src")
  if [ "$user" != root ]; then
    # trees that an earlier run made as root become the user's, then the rest runs as the user
    for tree in "$build" "$src/build-fuzz"; do
      case "$tree/" in "$src"/?*) [ -d "$tree" ] && find "$tree" -xdev -uid 0 -exec chown -h "$user:" {} + ;; esac
    done
    if [ -z "${XDG_RUNTIME_DIR:-}" ] && [ -d "/run/user/$(id -u "$user")" ]; then
      export XDG_RUNTIME_DIR="/run/user/$(id -u "$user")"
    fi
    exec runuser -u "$user" -- bash "$0" "$mode" "$@"
  elif [ "$mode" = run ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    echo "note: $src does not belong to $SUDO_USER, so the program runs as root" >&2
  fi
fi

# a new tree builds with Ninja (libraries and test programs side by side, not one after the other);
# files are compiled in batches, which takes about half the compile time of one file at a time; the
# program keeps line tables only (-g1: a crash's trace still names files and lines), as full debug
# information costs a third of its compile time
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$src" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
if [ "$mode" = run ]; then
  # the program and what it loads (the language and resource libraries; the controller and sql/
  # come with the configuration), not the tests, the benchmark or the fuzz targets
  cmake --build "$build" -j"$(nproc)" --target vez vez_resources
else
  cmake --build "$build" -j"$(nproc)"
fi
bin="$build/bin"

if [ "$mode" = test ]; then
  # the readers of outside files are fuzzed for about a minute in a clang tree of their own (all
  # targets at once; a longer search: tools/fuzz.sh SECONDS)
  bash "$src/tools/fuzz.sh" "${VEZ_FUZZ_SECONDS:-60}"
  # every file the build compiled in a batch also compiles on its own (syntax only), at a low
  # priority beside the runs below, which leave cores idle: one that leans on an include of its
  # batch fails the command, rather than a plain build elsewhere
  setsid nice -n 10 bash "$src/tools/alone.sh" "$build" >"$build/alone.log" 2>&1 &
  alone=$!
  trap 'kill -- -"$alone" 2>/dev/null || true' EXIT
  # the data layer's benchmark, once at a small size: proves it builds and runs; times are not judged
  "$bin/vez_bench" --scale 0.01 --runs 1
  # the windows' waits over the same kind of database, once at a small size, offscreen
  QT_QPA_PLATFORM=offscreen "$bin/vez_wait_bench" --scale 0.01
  # the list printer's benchmark, once over a thousand rows, offscreen
  QT_QPA_PLATFORM=offscreen "$bin/vez_print_bench" 1000
  cd "$build"
  # the whole suite runs under the comma locale, so a number that follows the locale shows up;
  # one entry per test suite, each with its own time-out
  rc=0
  LC_ALL=ru_RU.UTF-8 ctest --output-on-failure -j"$(nproc)" --timeout 900 2>&1 | tee "$build/ctest.log" || rc=$?
  # openbox was installed above: a window-manager suite that still found none did not test anything
  if grep -qE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$build/ctest.log"; then
    echo "the window-manager suites did not run: no window manager was found on their virtual displays" >&2
    grep -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$build/ctest.log" >&2
    rc=1
  fi
  if wait "$alone"; then
    tail -n 1 "$build/alone.log"
  else
    cat "$build/alone.log" >&2
    rc=1
  fi
  trap - EXIT
  exit "$rc"
fi

# run: the local server under MySQL_Server/ in the program folder
server="$bin/MySQL_Server"
ctl="$bin/vezdm_mysql"
bind=${VEZDM_BIND:-127.0.0.1}
case "${VEZDM_PASSWORD:-}" in *$'\n'*|*$'\r'*) echo "VEZDM_PASSWORD holds a line break" >&2; exit 2 ;; esac
# init also makes anew, after moving it aside, a data folder an interrupted init left unfinished
if ! "$ctl" ready "$server"; then
  "$ctl" init "$server" "$bin/sql"
elif [ -n "${VEZDM_PASSWORD:-}" ]; then
  # an existing database takes the new password while its server listens on loopback only
  if "$ctl" status "$server"; then
    "$ctl" password "$server"
  else
    "$ctl" start "$server" 3170 127.0.0.1 && "$ctl" password "$server" && "$ctl" stop "$server"
  fi
fi
if ! "$ctl" status "$server"; then
  "$ctl" start "$server" 3170 "$bind"
elif [ -n "${VEZDM_BIND:-}" ]; then
  echo "note: the server already runs; to move it to $bind, stop it first: $ctl stop $server" >&2
fi
# the program folder: vez, Languages/, the libraries and the installation list come from the build
for f in vez vezres.dll vezrtm.dll Languages/vezrus.lng; do
  [ -e "$bin/$f" ] || { echo "the build did not make $bin/$f" >&2; exit 1; }
done
if [ ! -s "$bin/files.txt" ]; then
  printf 'vez\nvezres.dll\nvezrtm.dll\nLanguages/vezrus.lng\n' >"$bin/files.txt"
fi

# the settings file points at the local server: written when missing, and its address set when it
# has none or still "NOT_SET" (what the program writes when it makes the file itself), or always when
# the server was given an address; the file can hold the database password, so it stays the owner's
case "$bind" in 0.0.0.0) address=127.0.0.1 ;; ::) address=::1 ;; *) address=$bind ;; esac
(
  umask 077
  if [ ! -f "$bin/vez.ini" ]; then
    cat >"$bin/vez.ini" <<INI
[Paths]
Learn=${bin}/Learn
LearnTreeFile=${bin}/study.tre
HelpFile=${bin}/help/vezhelp.chm
Studybook=NOT_SET
[SplashWindow]
FlashFile=${bin}/splash.swf
Width=400
Height=200
PlayCycle=false
[DBServer]
Address=${address}
User=rlpht
Port=3170
INI
  fi
  set_db_key "$bin/vez.ini" Address "$address" "$([ -n "${VEZDM_BIND:-}" ] && echo 1 || echo 0)"
  [ -z "${VEZDM_PASSWORD:-}" ] || set_db_key "$bin/vez.ini" Password "$VEZDM_PASSWORD" 1
)
cd "$bin"
exec ./vez "$@"
