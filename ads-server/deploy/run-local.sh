#!/usr/bin/env bash
# run-local.sh PORT: serves the ads server's document root (the folder above this one) on
# http://127.0.0.1:PORT/ with nginx and php-fpm, in the foreground, from the same site and pool
# files a production server uses. Needs no root: pid files, logs, sockets and nginx's temporary
# folders live in a fresh temporary folder, removed at the end. Ctrl-C, a TERM signal or either
# server ending stops both. Prints "run-local: ready on http://127.0.0.1:PORT/" once both answer.
set -euo pipefail

port="${1:-}"
if ! [[ "$port" =~ ^[0-9]+$ ]] || (( port < 1 || port > 65535 )); then
  echo "usage: run-local.sh PORT (1-65535)" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
docroot="$(cd "$here/.." && pwd)"
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
fpm_bin="$(command -v php-fpm || ls /usr/sbin/php-fpm* 2>/dev/null | head -n 1 || true)"
for bin in "$nginx_bin" "$fpm_bin"; do
  if [ -z "$bin" ] || [ ! -x "$bin" ]; then
    echo "run-local: nginx and php-fpm are needed (Debian: apt-get install nginx php-fpm)" >&2
    exit 1
  fi
done

run="$(mktemp -d "${TMPDIR:-/tmp}/ads-server.XXXXXX")"
socket="$run/php-fpm.sock"
user="$(id -un)"
group="$(id -gn)"
fill() {
  sed -e "s|@LISTEN@|127.0.0.1:$port|" -e "s|@DOCROOT@|$docroot|" -e "s|@PHP_FPM_SOCKET@|$socket|" \
      -e "s|@POOL_USER@|$user|" -e "s|@POOL_GROUP@|$group|" "$1"
}
fill "$here/nginx-site.conf" > "$run/site.conf"
fill "$here/php-fpm-pool.conf" > "$run/pool.conf"
# The site includes fastcgi_params by a name relative to nginx's configuration folder.
ln -s /etc/nginx/fastcgi_params "$run/fastcgi_params"
# As root the servers would switch to their default users, who may not read the checkout.
as_root=""
if [ "$(id -u)" -eq 0 ]; then as_root="user root;"; fi
cat > "$run/nginx.conf" <<CONF
$as_root
daemon off;
worker_processes 1;
pid $run/nginx.pid;
error_log $run/nginx-error.log warn;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log $run/nginx-access.log;
  client_body_temp_path $run/client_body;
  proxy_temp_path $run/proxy;
  fastcgi_temp_path $run/fastcgi;
  uwsgi_temp_path $run/uwsgi;
  scgi_temp_path $run/scgi;
  include $run/site.conf;
}
CONF
cat > "$run/php-fpm.conf" <<CONF
[global]
pid = $run/php-fpm.pid
error_log = $run/php-fpm.log
daemonize = no
include = $run/pool.conf
CONF

nginx_pid=""
fpm_pid=""
stop() {
  trap - EXIT INT TERM
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  [ -n "$fpm_pid" ] && kill "$fpm_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap stop EXIT
trap 'exit 0' INT TERM

fpm_args=(--nodaemonize --fpm-config "$run/php-fpm.conf")
if [ "$(id -u)" -eq 0 ]; then fpm_args+=(--allow-to-run-as-root); fi
"$fpm_bin" "${fpm_args[@]}" &
fpm_pid=$!
"$nginx_bin" -e "$run/nginx-error.log" -c "$run/nginx.conf" &
nginx_pid=$!

for _ in $(seq 100); do
  if [ -S "$socket" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "run-local: ready on http://127.0.0.1:$port/ (document root $docroot)"
    break
  fi
  if ! kill -0 "$nginx_pid" 2>/dev/null || ! kill -0 "$fpm_pid" 2>/dev/null; then break; fi
  sleep 0.1
done

# Whichever ends first ends the run; the trap stops the other.
status=0
wait -n "$nginx_pid" "$fpm_pid" || status=$?
echo "run-local: a server stopped (status $status); logs were in $run:" >&2
cat "$run/nginx-error.log" "$run/php-fpm.log" >&2 2>/dev/null || true
exit "$status"
