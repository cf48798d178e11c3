# Shared by the scripts of this folder and by CI. Sourcing it makes the repository the working folder.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

install_missing_packages() {
  local package missing=() as_root=()
  for package in $(sed 's/#.*//' scripts/packages.txt); do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  ((EUID == 0)) || as_root=(sudo)
  echo "Installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build PRESET [TARGET...]: warnings are errors when CI is set.
build() {
  local preset=$1
  shift
  cmake --preset "$preset" --log-level=WARNING -DVANTOR_WARNINGS_AS_ERRORS="${CI:-OFF}" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)" ${1:+--target "$@"}
}

# run_tests PRESET [CTEST ARGUMENT...]
run_tests() {
  ctest --test-dir "build/$1" --output-on-failure --no-tests=error --parallel "$(nproc)" "${@:2}"
}

# quiet_build PRESET LOG [TARGET...]: as build, with its lines kept in LOG and shown only when it fails.
quiet_build() {
  local log=$2
  mkdir -p "$(dirname "$log")"
  if ! build "$1" "${@:3}" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "The build failed; all its output is in $log" >&2
    return 1
  fi
}
