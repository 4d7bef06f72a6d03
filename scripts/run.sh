#!/usr/bin/env bash
# Installs what is missing, builds, creates an empty member register at
# data/Contact.db when there is none (and no server is named in
# data/Contact.server), and starts the program from this folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DBUILD_TESTING=OFF  # the program alone; scripts/test.sh builds the tests
if [ ! -e data/Contact.db ] && [ ! -L data/Contact.db ] && [ ! -e data/Contact.server ]; then
  build/src/app/create-register data/Contact.db
fi
exec build/src/app/member-register
