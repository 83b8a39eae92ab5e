#!/bin/sh
# The translation files hold every text that the code and the interface definitions mark for
# translation (tr, QT_TR_NOOP, QT_TRANSLATE_NOOP, QCoreApplication::translate, .ui strings), each
# with its translation in every language.
#   scripts/translations.sh update [root]   lists the tree's texts into resources/translations/*.ts
#                                           (new texts come in unfinished: translate them there)
#   scripts/translations.sh check [root]    fails when a text is missing from a file, a file holds a
#                                           text the tree no longer has, or a translation is unfinished
set -eu
MODE=${1:-check}
ROOT=${2:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$ROOT"

LUPDATE=$(command -v lupdate || true)
[ -n "$LUPDATE" ] || LUPDATE=/usr/lib/qt6/bin/lupdate
SOURCES="engine shell platform resources/ui"
TS_FILES=$(ls resources/translations/*.ts)

list() { # list <ts files...>
    "$LUPDATE" -silent -locations none -no-obsolete -extensions cpp,h,ui -I "$ROOT" $SOURCES -ts "$@" >/dev/null
}

case "$MODE" in
update)
    # shellcheck disable=SC2086
    list $TS_FILES
    grep -c 'type="unfinished"' $TS_FILES || true
    ;;
check)
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    cp $TS_FILES "$tmp/"
    # shellcheck disable=SC2046
    list $(for f in $TS_FILES; do echo "$tmp/$(basename "$f")"; done)
    status=0
    for f in $TS_FILES; do
        if ! diff -u "$f" "$tmp/$(basename "$f")" >"$tmp/diff"; then
            echo "$f does not list the tree's texts: run scripts/translations.sh update, then give each"
            echo "new text its translation in every .ts file (a .ui string that is no text: notr=\"true\"):"
            cat "$tmp/diff"
            status=1
        fi
        if grep -n -B2 'type="unfinished"' "$f"; then
            echo "$f: the texts above have no translation"
            status=1
        fi
    done
    [ "$status" -eq 0 ] && echo "translations: every text has its translation in every language"
    exit "$status"
    ;;
*)
    echo "usage: scripts/translations.sh update|check [root]" >&2
    exit 2
    ;;
esac
