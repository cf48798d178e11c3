#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests. Arguments go to CTest: scripts/test.sh -L core
source "$(dirname "$0")/common.sh"

install_missing_packages
build release
run_tests release "$@"
