#!/usr/bin/env bash
# The message catalogs against the sources.
#   tools/catalogs.sh update SOURCE_DIR   makes the template from the sources' _() and N_()
#                                         messages and merges it into every po/LANG.po
#   tools/catalogs.sh check SOURCE_DIR    fails when a catalog lacks a message of the
#                                         sources, has one untranslated or fuzzy, or does
#                                         not pass msgfmt --check
set -euo pipefail
mode=${1:?update or check}
source_dir=$(cd "${2:?the source folder}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cd "$source_dir"
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$scratch/sources"
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ \
  --keyword=TranslatedPlural:1,2 --add-comments=TRANSLATORS: --package-name=velk \
  --msgid-bugs-address=none --sort-by-file --add-location=file --no-wrap \
  --files-from="$scratch/sources" -o "$scratch/velk.pot"

status=0
for catalog in po/*.po; do
  case $mode in
    update)
      msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching --sort-by-file \
        "$catalog" "$scratch/velk.pot"
      msgattrib --no-obsolete --no-wrap -o "$catalog" "$catalog"
      # Nothing that changes with each update stays in the header: two branches that both
      # add messages then differ only in their messages.
      sed -i -e '/^"POT-Creation-Date: /d' -e '/^"Report-Msgid-Bugs-To: /d' "$catalog"
      ;;
    check)
      msgmerge --quiet --no-wrap --no-fuzzy-matching -o "$scratch/merged.po" \
        "$catalog" "$scratch/velk.pot"
      # msgfmt says "N translated messages, M fuzzy translations, K untranslated messages."
      statistics=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$scratch/merged.po" 2>&1)
      echo "$catalog: $statistics"
      if grep -Eq 'fuzzy|untranslated' <<<"$statistics"; then
        echo "$catalog: every message needs its translation (run: cmake --build BUILD --target velk_pot, then translate)" >&2
        msgattrib --untranslated --no-wrap "$scratch/merged.po" | grep '^msgid' | sed 1d | head -20 >&2
        msgattrib --only-fuzzy --no-wrap "$scratch/merged.po" | grep '^msgid' | sed 1d | head -20 >&2
        status=1
      fi
      ;;
    *) echo "tools/catalogs.sh: update or check, not $mode" >&2; exit 2 ;;
  esac
done
exit $status
