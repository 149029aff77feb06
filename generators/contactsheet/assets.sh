#!/usr/bin/env bash
# Contact sheet of every stored picture and icon, decoded back from
# resources/, into build/contact_sheet.png. Runs after icongen and picturegen
# (the generators run in name order).
set -euo pipefail
root=$1
"$root/build/native/generators/contactsheet/contactsheet" "$root/resources" "$root/build/contact_sheet.png"
