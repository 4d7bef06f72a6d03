#!/usr/bin/env bash
# Installs what is missing, builds, creates an empty member register at
# data/Contact.db when there is none, and starts the program from this folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ ! -e data/Contact.db ]; then
  build/src/app/create-register data/Contact.db
fi
exec build/src/app/member-register
