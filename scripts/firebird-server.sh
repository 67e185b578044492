#!/usr/bin/env bash
# A Firebird server of the test run's own on this machine's loopback, for the client/server test
# group: the way a product installation with its databases on a Linux server looks to the
# module.
#
#   scripts/firebird-server.sh start <folder>    lays out a private server instance in <folder>
#                                                 (afresh: its configuration, security database,
#                                                 the two yearly databases, the product family's
#                                                 database user), starts it on a free port of the
#                                                 loopback and writes <folder>/QORA.INI in
#                                                 client/server mode
#   scripts/firebird-server.sh stop <folder>     stops the server of that instance
#   scripts/firebird-server.sh restart <folder>  stops it and starts it again on its databases as
#                                                 they are (an outage that is over)
#   scripts/firebird-server.sh kill <folder>     kills the server process as a crash would; its
#                                                 guardian starts it again
#
# The instance is a private copy of the server package's configuration with a port, a security
# database and an administrator's password of its own, and keeps its lock files, its pid file
# and its databases in <folder>. It runs as the user who runs this script. Two checkouts can
# therefore run their tests at the same time, and the machine's own Firebird server and its
# installation (/etc/firebird, /var/lib/firebird, /run/firebird3.0) are never touched: only the
# package is installed when it is missing (which needs root or sudo). The commands act only on
# a server that this instance's start started.
set -euo pipefail
cd "$(dirname "$0")/.."

version=3.0
package_root=/usr/lib/x86_64-linux-gnu/firebird/$version
package_config=/etc/firebird/$version
security_script=/usr/share/firebird/$version/security.sql
year=2014

say() { echo "firebird-server: $*" >&2; }

as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    say "é preciso ser root (ou ter sudo) para instalar o pacote firebird$version-server"
    return 1
  fi
}

install_server() {
  dpkg-query -W -f='${Status}' firebird$version-server 2>/dev/null | grep -q "install ok installed" && return
  say "instalando firebird$version-server"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    firebird$version-server >/dev/null
}

# The places of one instance, all inside its folder.
instance() {
  folder=$(realpath -m "$1")
  config=$folder/config # the server's root (FIREBIRD): its configuration files
  lock_folder=$folder/lock
  pid_file=$folder/server.pid
  port_file=$folder/port
  password_file=$folder/SYSDBA.password
  security_database=$folder/security3.fdb
  data_root=$folder/data
  # The yearly data folders of the installation, on the server's side.
  data_folder=$data_root/QORA_8/Dados/
}

# Every Firebird program of the instance (the server and its guardian, and the embedded engine
# that builds the databases) reads the instance's configuration and keeps its locks apart.
with_instance() { env FIREBIRD="$config" FIREBIRD_LOCK="$lock_folder" "$@"; }

# Whether something answers on a port of the loopback.
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A port of the loopback that nothing listens on, drawn at random above the registered ones.
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    listening "$port" || { echo "$port"; return; }
  done
  say "nenhuma porta livre encontrada no loopback"
  return 1
}

# The server process of this instance, if it runs: the pid its guardian wrote, checked to be a
# Firebird server with this instance's configuration, so that a pid reused by another program
# or another instance's server is never taken for it.
running_server() {
  local pid
  pid=$(cat "$pid_file" 2>/dev/null) || return 1
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "FIREBIRD=$config" || return 1
  echo "$pid"
}

# The guardian that started the server (its parent), when it is this instance's guardian.
guardian_of() {
  local guardian
  guardian=$(awk '{ print $4 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [[ $guardian != 1 && $(readlink "/proc/$guardian/exe" 2>/dev/null) == */fbguard ]] || return 1
  tr '\0' '\n' <"/proc/$guardian/environ" 2>/dev/null | grep -qxF "FIREBIRD=$config" || return 1
  echo "$guardian"
}

# The package's configuration with this instance's port, loopback address, security database
# and database folder in place of the package's own settings of them.
write_config() {
  local port=$1 key
  mkdir -p "$config"
  local overridden=(RemoteServicePort RemoteBindAddress SecurityDatabase DatabaseAccess)
  local pattern
  pattern=$(IFS='|'; echo "${overridden[*]}")
  sed -E "/^[[:space:]]*($pattern)[[:space:]]*=/d" "$package_config/firebird.conf" >"$config/firebird.conf"
  {
    echo
    echo "# The private test instance of scripts/firebird-server.sh."
    echo "RemoteServicePort = $port"
    echo "RemoteBindAddress = 127.0.0.1"
    echo "SecurityDatabase = $security_database"
    echo "DatabaseAccess = Restrict $data_root"
  } >>"$config/firebird.conf"
  sed -E "s|^([[:space:]]*security\.db[[:space:]]*=).*|\1 $security_database|" \
    "$package_config/databases.conf" >"$config/databases.conf"
  for key in plugins.conf fbtrace.conf; do
    cp "$package_config/$key" "$config/$key"
  done
  # What the server finds beside its configuration: its messages, and the module of its
  # character sets, which the engine loads only from the intl folder of its own root (a link
  # to the package's file does not count).
  ln -sfn "$package_root/firebird.msg" "$config/firebird.msg"
  mkdir -p "$config/intl"
  cp "$package_root/intl/libfbintl.so" "$config/intl/"
  echo "$port" >"$port_file"
}

# The instance's own security database, made from the package's script, with an administrator
# of a password of its own and the product family's database user. Made with the embedded
# engine before the server runs, under the instance's configuration only.
create_security_database() {
  local sysdba user=${QORA_DB_USER:-ZVKQORA8} password=${QORA_DB_PASSWORD:-wdnu}
  sysdba=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  (umask 077 && printf '%s\n' "$sysdba" >"$password_file")
  {
    printf "create database '%s';\n" "$security_database"
    printf "input %s;\n" "$security_script"
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\n" "$sysdba"
    printf "create or alter user %s password '%s' using plugin Srp;\n" "$user" "${password//\'/\'\'}"
    printf "commit;\n"
  } | with_instance isql-fb -q -user SYSDBA >/dev/null
}

# The current and previous exercise's databases and the sample SIOPS code lists in the
# installation's auxiliary-tables folder, built by the fixture tool with the embedded engine.
create_installation() {
  local fixture=build/fixtures/siops-fixture
  [[ -x $fixture ]] || { say "falta $fixture: compile antes (scripts/build.sh)"; return 1; }
  for exercise in "$year" "$((year - 1))"; do
    with_instance "$fixture" database "${data_folder}ARQ$exercise" "$exercise" >/dev/null
  done
  with_instance "$fixture" codelists "$data_root/QORA_8/TABDEF" >/dev/null
}

write_ini() {
  local port=$1
  printf '[QORA]\r\nAno=%s\r\nServidor=localhost/%s\r\nSO_Servidor=LINUX\r\nCaminho_Base_Dados=%s\r\nDiretorio_Servidor=%s\r\n' \
    "$year" "$port" "$data_folder" "$data_folder" >"$folder/QORA.INI"
}

# Whether a process listens on a port of the loopback itself: the listening socket of
# 127.0.0.1:<port> in the kernel's table is one of the process's descriptors. (Another program
# that took the port first answers there too, but is not the process.)
listens_on() {
  local pid=$1 port=$2 inode
  inode=$(awk -v address="$(printf '0100007F:%04X' "$port")" '$2 == address && $4 == "0A" { print $10 }' /proc/net/tcp)
  [[ -n $inode ]] && find "/proc/$pid/fd" -lname "socket:\[$inode\]" 2>/dev/null | grep -q .
}

# Starts the guardian, which starts the server and keeps it running; true once this instance's
# server listens on its port.
start_server() {
  local port server
  port=$(cat "$port_file")
  listening "$port" && { say "outro programa já ocupa a porta $port"; return 1; }
  mkdir -p "$lock_folder"
  rm -f "$pid_file"
  with_instance /usr/sbin/fbguard -daemon -forever -pidfile "$pid_file"
  for _ in $(seq 300); do
    if server=$(running_server) && listens_on "$server" "$port"; then
      return 0
    fi
    sleep 0.1
  done
  say "o servidor não respondeu na porta $port"
  stop_server
  return 1
}

stop_server() {
  local server guardian
  server=$(running_server) || { rm -f "$pid_file"; return 0; }
  # The guardian restarts a server that ends; it goes first and takes the server with it.
  if guardian=$(guardian_of "$server"); then
    kill -TERM "$guardian" 2>/dev/null || true
  else
    kill -TERM "$server" 2>/dev/null || true
  fi
  for _ in $(seq 100); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$server" 2>/dev/null || true
  rm -f "$pid_file"
}

# A crash of the server: the process ends at once, its attachments with it; the guardian notices
# and starts a new server, which writes its pid anew.
kill_server() {
  local server
  server=$(running_server) || { say "o servidor desta instância não está rodando"; return 1; }
  kill -KILL "$server"
}

# A new instance: afresh each time, so that every test run starts from the fixture databases.
# The port is drawn again when another program takes it first.
start_instance() {
  stop_server
  rm -rf "$config" "$lock_folder" "$data_root"
  rm -f "$pid_file" "$port_file" "$password_file" "$security_database" "$folder/QORA.INI"
  mkdir -p "$folder"
  local port
  for _ in 1 2 3; do
    port=$(free_port)
    write_config "$port"
    [[ -e $security_database ]] || create_security_database
    [[ -d $data_folder ]] || create_installation
    if start_server; then
      write_ini "$port"
      return 0
    fi
  done
  return 1
}

command=${1:-}
[[ -n ${2:-} ]] || { say "uso: $0 start|stop|restart|kill <pasta da instância>"; exit 2; }
instance "$2"
case "$command" in
  start)
    install_server
    start_instance
    ;;
  stop)
    stop_server
    ;;
  restart)
    [[ -f $port_file ]] || { say "não há instância em $folder: rode start antes"; exit 1; }
    stop_server
    start_server
    ;;
  kill)
    kill_server
    ;;
  *)
    say "uso: $0 start|stop|restart|kill <pasta da instância>"
    exit 2
    ;;
esac
