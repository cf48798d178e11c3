#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from the game folder play/. Arguments go to the program.
# The program and the starter data there are refreshed; decks, replays and settings are left alone.
source "$(dirname "$0")/common.sh"

install_missing_packages
echo "Building (the first time takes a few minutes; the build's output goes to build/release/play-build.log)"
quiet_build release build/release/play-build.log vantor vantor_data
cmake --install build/release --prefix play >/dev/null
echo "The build is done. The game folder is $PWD/play: your decks, replays and settings stay there."
echo "Starting the program."
exec play/vantor "$@"
