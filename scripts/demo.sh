#!/usr/bin/env bash
# The main job: sets up the machine, builds, and runs the system against the
# stand-in service on loopback. Everything the demo writes stays in
# build/demo/ (its own settings file, key set, hives, cache, database and
# installation folder), so it never touches this user's own settings.
#
# What it shows today: a key set for an installation and its service, the
# installation's values in the settings store, the stand-in service with its
# demo data, and renovo updating a real installation folder from 1.3.8.0 to
# the service's current version (release notes shown, the question answered
# "y", the signed bundle checked and extracted, the outcome reported).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target corvane-keys corvane-reg corvane-service renovo

bin=build
keys_tool=$(find "$bin" -name corvane-keys -type f -perm -u+x | head -n1)
reg_tool=$(find "$bin" -name corvane-reg -type f -perm -u+x | head -n1)
service=$(find "$bin" -name corvane-service -type f -perm -u+x | head -n1)
renovo=$(find "$bin" -name renovo -type f -perm -u+x | head -n1)

demo="$PWD/build/demo"
port=${CORVANE_DEMO_PORT:-8787}
demo_port=${CORVANE_DEMO_SITES_PORT:-8788}
mkdir -p "$demo" && chmod 700 "$demo"
export CORVANE_SETTINGS="$demo/settings.ini"

if [[ ! -f "$demo/keys/service_public.der" ]]; then
  echo "== making a key set for the installation and its service"
  "$keys_tool" generate "$demo/keys"
fi

cat > "$CORVANE_SETTINGS" <<INI
; Settings of the demo (scripts/demo.sh). Paths are relative to this file.
[hosts]
service = http://127.0.0.1:$port
partner = http://127.0.0.1:$port
update = http://127.0.0.1:$port

[keys]
service_public_key = keys/service_public.der
client_private_key = keys/client_private.der
phone_token_key = keys/phone_token.key
update_public_key = keys/update_public.b64

[paths]
user_hive = hives/user.db
machine_hive = hives/machine.db
cache = cache

[updater]
; every timer and pause of the update run 20 times faster
time_scale = 20

[service]
listen = 127.0.0.1:$port
demo_listen = 127.0.0.1:$demo_port
database = service.db
service_private_key = keys/service_private.der
client_public_key = keys/client_public.der
phone_token_key = keys/phone_token.key
update_signing_key = keys/update_signing.b64
INI

echo "== checking the settings and the keys"
"$keys_tool" check --service

echo "== the installation: version 1.3.8.0, with the add-on files in place"
install="$demo/install"
rm -rf "$install"
mkdir -p "$install"
: > "$install/dralo_lumeno.so"
: > "$install/vey_lumeno.so"
cp "$renovo" "$install/renovo"
key='HKCU\Software\Corvane\Mirelo'
"$reg_tool" add "$key" /v version /t REG_SZ /d 1.3.8.0 /f >/dev/null
"$reg_tool" add "$key" /v site-code /t REG_SZ /d ZR /f >/dev/null
"$reg_tool" query "$key"

echo "== starting the stand-in service on 127.0.0.1:$port"
"$service" serve > "$demo/service.log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  if curl -fs -o /dev/null "http://127.0.0.1:$port/data/site/list.json"; then break; fi
  sleep 0.1
done

echo "== renovo: one update run (answering the question with y)"
echo y | "$install/renovo"

echo "== the installation folder after the run"
(cd "$install" && find . -type f | sort)
echo "== what the service received"
"$service" reports
