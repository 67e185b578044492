#!/usr/bin/env bash
# A new user's first minutes with the set-up and demo scripts.
# Arguments: the source folder, the built module and the built fixture tool.
set -uo pipefail
source_dir=$1
module=$2
fixture_tool=$3

work=$(mktemp -d)
chmod 755 "$work"
started=""
cleanup() {
  [[ -n $started ]] && kill -KILL "$started" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FALHOU: $*" >&2
  failures=$((failures + 1))
}

# Stand-ins for the commands whose real work does not belong to these checks.
fake() {
  mkdir -p "$work/$1"
  printf '#!/bin/sh\n%s\n' "$3" >"$work/$1/$2"
  chmod 755 "$work/$1/$2"
}
# A machine where every package is there, and the build is up to date.
fake ready dpkg-query 'echo "install ok installed"'
fake ready cmake 'echo "$@" >>'"$work"'/cmake-calls'

# --- setup.sh: a package is missing, the user is not root and there is no sudo -------------
fake bare dpkg-query 'exit 1'
fake bare id 'echo 1000'
for tool in bash env grep cat; do ln -s "$(command -v $tool)" "$work/bare/$tool"; done
output=$(PATH="$work/bare" bash "$source_dir/scripts/setup.sh" 2>&1)
status=$?
[[ $status -ne 0 ]] || fail "setup.sh sem sudo terminou bem"
grep -q "não tem o sudo" <<<"$output" || fail "setup.sh sem sudo não diz o que fazer: $output"
grep -q "su -c 'apt-get update && apt-get install" <<<"$output" || fail "setup.sh sem sudo não dá o comando: $output"

# --- run-demo.sh without a display: says so before building anything ------------------------
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/ready:$PATH" \
  bash "$source_dir/scripts/run-demo.sh" 2>&1)
status=$?
[[ $status -ne 0 ]] || fail "run-demo.sh sem tela terminou bem"
grep -q "Não há tela para mostrar a janela" <<<"$output" || fail "run-demo.sh sem tela não diz por quê: $output"
[[ ! -e $work/cmake-calls ]] || fail "run-demo.sh sem tela compilou: $(cat "$work/cmake-calls")"

# --- run-demo.sh builds only the module and the fixture tool ---------------------------------
grep -q -- "--target siops_qora8 siops_fixture_tool" "$source_dir/scripts/run-demo.sh" ||
  fail "run-demo.sh não compila só o módulo e a ferramenta de dados"

# --- run-demo.sh for a user who is not root, whatever the machine's lock folder --------------
# A checkout of that user's own, with the module and the fixture tool already built.
repo="$work/repo"
mkdir -p "$repo/scripts" "$repo/build/src" "$repo/build/fixtures"
cp "$source_dir"/scripts/*.sh "$repo/scripts/"
cp "$module" "$repo/build/src/SIOPS_QORA8"
cp "$fixture_tool" "$repo/build/fixtures/siops-fixture"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  chown -R nobody "$repo"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
: >"$work/cmake-calls"
chmod 666 "$work/cmake-calls"
# Starts run-demo.sh with the given arguments as that user, waits until the module holds the
# named database open and ends it as the session's logout would.
run_demo() {
  local database=$1
  shift
  "${as_user[@]}" env HOME="$repo" USER=demo PATH="$work/ready:$PATH" QT_QPA_PLATFORM=offscreen \
    "$repo/scripts/run-demo.sh" "$@" >"$work/demo.log" 2>&1 &
  started=$!
  local attached=no
  for _ in $(seq 1 600); do
    if ls -l "/proc/$started/fd" 2>/dev/null | grep -q "$database"; then
      attached=yes
      break
    fi
    kill -0 "$started" 2>/dev/null || break
    sleep 0.1
  done
  if [[ $attached == yes ]]; then
    tr '\0' '\n' <"/proc/$started/environ" | grep -qx "LC_ALL=pt_BR.UTF-8" ||
      fail "o módulo da demonstração $* não está em pt_BR"
    kill -TERM "$started"
    wait "$started"
    local status=$?
    started=""
    [[ $status -eq 0 ]] || fail "o módulo da demonstração $* terminou com $status"
  else
    fail "a demonstração $* não abriu $database: $(cat "$work/demo.log")"
  fi
}
run_demo QORA2014.FDB

# --- run-demo.sh --year 2016: a bimonthly demo in a folder of its own ------------------------
# Every file of the first demo, with its size and time, before and after.
snapshot() { (cd "$repo" && find demo -printf '%p %s %T@\n' | sort); }
before=$(snapshot)
run_demo QORA2016.FDB --year 2016
[[ $(snapshot) == "$before" ]] || fail "a demonstração de 2016 mexeu na pasta demo/"
[[ -f $repo/demo-2016/QORA_8/Dados/ARQ2015/QORA2015.FDB ]] || fail "a demonstração de 2016 não tem o exercício anterior"
[[ ! -e $repo/build/src/QORA.INI ]] || fail "run-demo.sh gravou um QORA.INI ao lado do executável compilado"
output=$(bash "$source_dir/scripts/run-demo.sh" --year 16 2>&1)
[[ $? -eq 2 ]] || fail "run-demo.sh aceitou um ano que não tem quatro dígitos: $output"

# --- the fixture tool lays a demo over another only when told to replace it ------------------
"$fixture_tool" demo "$work/lay" --year 2016 >/dev/null || fail "a ferramenta não criou a demonstração"
laid=$(find "$work/lay" -printf '%p %s %T@\n' | sort)
output=$("$fixture_tool" demo "$work/lay" --year 2015 2>&1)
[[ $? -ne 0 ]] || fail "a ferramenta pôs uma demonstração sobre outra"
grep -q -- "--replace" <<<"$output" || fail "a ferramenta não diz como substituir a demonstração: $output"
[[ $(find "$work/lay" -printf '%p %s %T@\n' | sort) == "$laid" ]] || fail "a recusa mexeu na demonstração"
"$fixture_tool" demo "$work/lay" --year 2015 --replace >/dev/null || fail "a ferramenta não substituiu a demonstração"
grep -q "^Ano=2015" "$work/lay/QORA.INI" || fail "a demonstração substituída não é a de 2015"

# --- test.sh --sanitize: a second build with the sanitizers, its suite against the same server -
# A checkout whose builds, suites and server are stand-ins that say what was asked of them.
suite="$work/suite"
mkdir -p "$suite/scripts" "$suite/build" "$suite/build-asan"
cp "$source_dir"/scripts/{test,build,setup}.sh "$suite/scripts/"
printf '#!/bin/sh\necho "$1" >>%s/server-calls\n' "$work" >"$suite/scripts/firebird-server.sh"
chmod 755 "$suite/scripts/firebird-server.sh"
fake suite dpkg-query 'echo "install ok installed"'
fake suite cmake 'echo "$@" >>'"$work"'/suite-cmake'
fake suite ctest 'folder=$(basename "$PWD"); echo "$folder $* ${UBSAN_OPTIONS:-}" >>'"$work"'/suite-ctest
[ ! -e '"$work"'/fail-$folder ]'
# Runs test.sh with the given arguments; its exit status.
run_tests() {
  rm -f "$work"/suite-cmake "$work"/suite-ctest "$work"/server-calls
  env -u UBSAN_OPTIONS PATH="$work/suite:$PATH" bash "$suite/scripts/test.sh" "$@" >"$work/suite.log" 2>&1
}
run_tests --sanitize || fail "test.sh --sanitize falhou com as suítes passando: $(cat "$work/suite.log")"
grep -q -- "-B build-asan .*-DSIOPS_SANITIZE=ON" "$work/suite-cmake" ||
  fail "test.sh --sanitize não configurou build-asan com os sanitizers: $(cat "$work/suite-cmake")"
grep -q -- "-B build .*-DSIOPS_SANITIZE=OFF" "$work/suite-cmake" ||
  fail "test.sh --sanitize não manteve build/ sem os sanitizers: $(cat "$work/suite-cmake")"
expected_suites="build -L Server
build -LE Server
build-asan -L Server halt_on_error=1:print_stacktrace=1
build-asan -LE Server halt_on_error=1:print_stacktrace=1"
[[ $(sed -E 's/ --output-on-failure --parallel [0-9]+//; s/ +$//' "$work/suite-ctest") == "$expected_suites" ]] ||
  fail "test.sh --sanitize não rodou as duas suítes como devia: $(cat "$work/suite-ctest")"
[[ $(cat "$work/server-calls") == $'start\nstop' ]] ||
  fail "test.sh --sanitize não usou um só servidor: $(cat "$work/server-calls")"
touch "$work/fail-build-asan"
run_tests --sanitize && fail "test.sh --sanitize passou com a suíte dos sanitizers falhando"
rm "$work/fail-build-asan"
run_tests || fail "test.sh falhou com a suíte passando: $(cat "$work/suite.log")"
! grep -q "build-asan" "$work/suite-cmake" "$work/suite-ctest" || fail "test.sh sem --sanitize compilou com os sanitizers"
run_tests --sanitise
[[ $? -eq 2 ]] || fail "test.sh aceitou um argumento que não conhece"

# --- test-alone.sh: each function alone; one that fails or waits is named, the run fails -----
alone="$work/alone"
mkdir -p "$alone/build/tests"
fake alone-tools ctest 'echo "  Test #1: test_janela"'
# A Qt Test program whose second function waits and whose third fails when run alone.
fake alone/build/tests test_janela 'case $1 in
  -functions) printf "%s\n" "passa()" "espera()" "falha()" ;;
  espera) sleep 30 ;;
  falha) exit 1 ;;
esac'
output=$(PATH="$work/alone-tools:$PATH" SIOPS_ALONE_SECONDS=1 \
  bash "$source_dir/scripts/test-alone.sh" "$alone/build" 2>&1)
status=$?
[[ $status -ne 0 ]] || fail "test-alone.sh terminou bem com funções falhando"
[[ $output == *"3 funções de teste rodadas sozinhas, 2 com falha."* && $output == *"test_janela espera"* &&
  $output == *"test_janela falha"* && $output != *"test_janela passa"* ]] ||
  fail "test-alone.sh não disse quais funções falharam sozinhas: $output"

((failures == 0)) && echo "scripts: tudo certo"
exit $((failures > 0))
