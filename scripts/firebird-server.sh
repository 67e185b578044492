#!/usr/bin/env bash
# A Firebird server on this machine's loopback for the client/server test group, the way a
# product installation with its databases on a Linux server looks to the module.
#
#   scripts/firebird-server.sh start <folder>   installs the server package when missing, lays
#                                                out the two yearly databases where the server
#                                                can write, starts the server, creates the
#                                                product family's database user and writes
#                                                <folder>/QORA.INI in client/server mode
#   scripts/firebird-server.sh stop              stops the server that start started
#
# Needs root (or sudo). Both commands may be run again at any time.
#
# The server keeps its lock files in a folder of its own (FIREBIRD_LOCK, below), not in
# /tmp/firebird, where every program that opens a database with the embedded engine keeps
# its own: each engine keeps the locks of the databases it opens, and a server running as the
# user firebird must neither meet lock files that root's programs made nor leave its own
# there for them.
set -euo pipefail
cd "$(dirname "$0")/.."

version=3.0
run_folder=/run/firebird$version
lock_folder=$run_folder/siops-lock
pid_file=$run_folder/siops-server.pid
password_file=/etc/firebird/$version/SYSDBA.password
security_database=/var/lib/firebird/$version/system/security3.fdb
# The yearly data folders of the installation, on the server's side.
data_folder=/var/lib/firebird/$version/data/siops/QORA_8/Dados/
year=2014
port=3050

say() { echo "firebird-server: $*" >&2; }

as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    say "é preciso ser root (ou ter sudo) para instalar e iniciar o servidor Firebird"
    return 1
  fi
}

# Whether something answers on the server's port of the loopback.
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# The server process that start left running, if it is still there.
running_server() {
  local pid
  pid=$(as_root cat "$pid_file" 2>/dev/null) || return 1
  [[ -n $pid ]] && as_root kill -0 "$pid" 2>/dev/null && echo "$pid"
}

install_server() {
  dpkg-query -W -f='${Status}' firebird$version-server 2>/dev/null | grep -q "install ok installed" && return
  say "instalando firebird$version-server"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    firebird$version-server >/dev/null
}

sysdba_password() {
  as_root bash -c ". '$password_file' 2>/dev/null; echo \"\${ISC_PASSWORD:-}\""
}

# The package sets the administrator's password only when it could start the server while
# installing; otherwise it is set here, as the package itself does, through the security
# database (no server may be running then).
ensure_sysdba_password() {
  [[ -n $(sysdba_password) ]] && return
  local password
  password=$(cut -c 1-8 /proc/sys/kernel/random/uuid)
  echo "create or alter user sysdba password '$password';" |
    as_root isql-fb -q -user sysdba "$security_database" >/dev/null
  as_root chown firebird:firebird "$security_database"
  as_root bash -c "umask 077; printf 'ISC_USER=sysdba\nISC_PASSWORD=\"%s\"\n' '$password' > '$password_file'"
}

# The current and previous exercise's databases, built by the fixture tool with the embedded
# engine and handed to the server's user.
create_databases() {
  local fixture=build/fixtures/siops-fixture
  [[ -x $fixture ]] || { say "falta $fixture: compile antes (scripts/build.sh)"; return 1; }
  as_root mkdir -p "$data_folder"
  for exercise in "$year" "$((year - 1))"; do
    as_root "$fixture" database "${data_folder}ARQ$exercise" "$exercise" >/dev/null
  done
  as_root chown -R firebird:firebird "$(dirname "$(dirname "$data_folder")")"
}

start_server() {
  as_root install -d -o firebird -g firebird -m 0770 "$run_folder" "$lock_folder"
  as_root rm -f "$pid_file"
  as_root runuser -u firebird -- env FIREBIRD_LOCK="$lock_folder" \
    /usr/sbin/fbguard -daemon -forever -pidfile "$pid_file"
  for _ in $(seq 50); do
    listening && return
    sleep 0.2
  done
  say "o servidor não respondeu na porta $port"
  return 1
}

# The product family's database user, which owns the databases the fixture tool built.
create_product_user() {
  local user=${QORA_DB_USER:-ZVKQORA8} password=${QORA_DB_PASSWORD:-wdnu}
  local sysdba
  sysdba=$(sysdba_password)
  printf "create or alter user %s password '%s' using plugin Srp;\ncommit;\n" "$user" "${password//\'/\'\'}" |
    isql-fb -q -user SYSDBA -password "$sysdba" "localhost:${data_folder}ARQ$year/QORA$year.FDB" >/dev/null
}

write_ini() {
  local folder=$1
  mkdir -p "$folder"
  printf '[QORA]\r\nAno=%s\r\nServidor=localhost\r\nSO_Servidor=LINUX\r\nCaminho_Base_Dados=%s\r\nDiretorio_Servidor=%s\r\n' \
    "$year" "$data_folder" "$data_folder" >"$folder/QORA.INI"
}

stop_server() {
  local server guard
  server=$(running_server) || return 0
  # The guard restarts a server that ends; it goes first and takes the server with it.
  guard=$(as_root awk '{ print $4 }' "/proc/$server/stat" 2>/dev/null || true)
  if [[ -n $guard && $guard != 1 ]]; then
    as_root kill -TERM "$guard" 2>/dev/null || true
  fi
  for _ in $(seq 50); do
    as_root kill -0 "$server" 2>/dev/null || break
    sleep 0.2
  done
  as_root kill -KILL "$server" 2>/dev/null || true
  as_root rm -f "$pid_file"
}

case "${1:-}" in
  start)
    [[ -n ${2:-} ]] || { say "uso: $0 start <pasta do QORA.INI>"; exit 2; }
    install_server
    stop_server
    if listening; then
      say "outro servidor já ocupa a porta $port"
      exit 1
    fi
    ensure_sysdba_password
    create_databases
    start_server
    create_product_user
    write_ini "$2"
    ;;
  stop)
    stop_server
    ;;
  *)
    say "uso: $0 start <pasta> | stop"
    exit 2
    ;;
esac
