#!/usr/bin/env bash
# Every message of the sources has its translation in every catalog (po/*.po), none fuzzy.
# Usage: message_catalogs.sh VELK SOURCE_DIR
set -euo pipefail
source_dir=${2:?the source folder}
if ! command -v xgettext >/dev/null || ! command -v msgfmt >/dev/null; then
  echo "skipped: GNU gettext's tools are not installed (Debian's gettext)"
  exit 77
fi
exec bash "$source_dir/tools/catalogs.sh" check "$source_dir"
