#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from the game folder play/. Arguments go to the program.
# The program and the starter data there are refreshed; decks, replays and settings are left alone.
source "$(dirname "$0")/common.sh"

install_missing_packages
build release vantor vantor_data
cmake --install build/release --prefix play >/dev/null
exec play/vantor "$@"
