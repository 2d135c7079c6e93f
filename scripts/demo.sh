#!/usr/bin/env bash
# Builds mjclient and mjpack, packs the demo game's resource zip (what a first start installs)
# and runs the demo headless for a fixed number of frames through the app's real start-up.
#
# With --patches (or MJ_PATCHES=1) the demo starts the way the app does on a phone, at the
# splash and launcher scenes: the demo's patch set (samples/demo/patches) is packed with
# `mjpack patch`, served with nginx on a free loopback port (a generated configuration under a
# temporary prefix, stopped again at the end), and the launcher checks the version, downloads
# and applies resources 1.0.1 and 1.0.2, then hands over to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
patches="${MJ_PATCHES:-0}"
args=()
for a in "$@"; do
  if [ "$a" = "--patches" ]; then patches=1; else args+=("$a"); fi
done
bash scripts/install-deps.sh
source scripts/cmake-args.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${MJ_CMAKE_ARGS[@]}" >/dev/null
cmake --build build -j "$(nproc)" --target mjclient mjpack
rm -rf build/demo/streaming
./build/apps/mjpack/mjpack game samples/demo build/demo/streaming >/dev/null

if [ "$patches" != "1" ]; then
  ./build/apps/mjclient/mjclient samples/demo --streaming build/demo/streaming --frames "${MJ_FRAMES:-300}" ${args[@]+"${args[@]}"}
  exit 0
fi

mjpack=./build/apps/mjpack/mjpack
work=$(mktemp -d /tmp/mjdemo-patches-XXXXXX)
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The patch server's folder: two packages, the update list and the version reply.
www="$work/www"
mkdir -p "$www/patches" "$work/p2/res/demo"
e1=$("$mjpack" patch samples/demo/patches/1.0.1 "$www/patches/p1.0.1.zip" 1.0.0 1.0.1 | tail -n 1)
"$mjpack" bundle samples/demo/patches/1.0.2/bundles/demo/patchnote "$work/p2/res/demo/patchnote" >/dev/null
e2=$("$mjpack" patch "$work/p2" "$www/patches/p1.0.2.zip" 1.0.1 1.0.2 | tail -n 1)
printf '{"lst": [%s, %s]}\n' "$e1" "$e2" >"$www/list.json"

# nginx as the current user, everything it writes under the temporary prefix.
prefix="$work/nginx"
mkdir -p "$prefix/logs" "$prefix/tmp"
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root root;"
write_conf() {
  cat >"$prefix/nginx.conf" <<EOF
daemon off;
master_process off;
$user_line
pid $prefix/nginx.pid;
error_log $prefix/logs/error.log warn;
events { worker_connections 64; }
http {
  access_log $prefix/logs/access.log;
  client_body_temp_path $prefix/tmp/body; proxy_temp_path $prefix/tmp/proxy;
  fastcgi_temp_path $prefix/tmp/fastcgi; uwsgi_temp_path $prefix/tmp/uwsgi; scgi_temp_path $prefix/tmp/scgi;
  types { application/json json; application/zip zip; }
  server {
    listen 127.0.0.1:$port;
    root $www;
    error_page 405 =200 \$uri;
    location / { }
  }
}
EOF
}
# A port taken by someone else makes nginx exit at once: then another one is tried.
start_nginx() {
  local nginx
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  for _ in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    write_conf
    "$nginx" -p "$prefix/" -c "$prefix/nginx.conf" -e "$prefix/logs/error.log" &
    nginx_pid=$!
    for _ in $(seq 1 200); do
      if ! kill -0 "$nginx_pid" 2>/dev/null; then break; fi
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
      sleep 0.05
    done
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  done
  echo "demo.sh: nginx did not start" >&2
  cat "$prefix/logs/error.log" >&2 || true
  return 1
}
start_nginx
base="http://127.0.0.1:$port"
printf '{"code": 0, "info": {"clientVersion": "1.0.0", "clientUrl": "%s/client.html", "resourceVersion": "1.0.2", "resourceUrl": "%s/patches", "is_enforce_update": "0", "download_url": "%s/", "updateListUrl": "%s/list.json"}}\n' \
  "$base" "$base" "$base" "$base" >"$www/version.json"

# The game folder as the app ships it, its settings pointing at the patch server.
game="$work/game"
cp -r samples/demo "$game"
for cfg in "$game"/resources/Cfg/AppCfg*.json; do
  sed -i -e "s#\"update_url\": *\"[^\"]*\"#\"update_url\": \"$base/version.json\"#" \
         -e 's#"needUpdate": *false#"needUpdate": true#' "$cfg"
done
echo "demo.sh: patches served by nginx at $base"
./build/apps/mjclient/mjclient "$game" --launcher --streaming build/demo/streaming --frames "${MJ_FRAMES:-300}" ${args[@]+"${args[@]}"}
echo "demo.sh: requests the patch server answered:"
sed 's/^/  /' "$prefix/logs/access.log"
