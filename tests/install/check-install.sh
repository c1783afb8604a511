#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under an unusual prefix and
# checks what a desktop reads from it: launcher entry, AppStream
# description, file type, icons and manual page.
#   check-install.sh <build folder>
set -euo pipefail
build=$1
prefix=/opt/quelvora-check
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root=$stage$prefix
id=com.example.Quelvora
[ -z "$(find "$stage" -mindepth 1 -maxdepth 1 ! -name opt)" ] || fail "files outside DESTDIR's prefix: $(ls "$stage")"

expected=(
  bin/Quelvora
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/mime/packages/$id.xml
  share/man/man1/Quelvora.1.gz
  share/doc/quelvora/copyright
  share/doc/quelvora/changelog.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "$file is not installed"
done
[ -x "$root/bin/Quelvora" ] || fail "bin/Quelvora is not executable"

for size in 16 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$icon" ] || continue
  actual=$(identify -format '%wx%h' "$icon")
  [ "$actual" = "${size}x${size}" ] || fail "the ${size}px icon is $actual"
done

output=$(desktop-file-validate "$root/share/applications/$id.desktop" 2>&1) ||
  fail "desktop-file-validate: $output"
# Hints are advice, not faults; anything else it says is.
if grep -v -e '^\s*$' -e 'hint:' <<<"$output" | grep -q .; then
  fail "desktop-file-validate: $output"
fi
[ -z "$output" ] || echo "desktop-file-validate: $output"

output=$(appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $output"
# Only pedantic notes may remain.
if grep -E '^[EWI]: ' <<<"$output"; then
  fail "appstreamcli validate reports more than pedantic notes: $output"
fi
echo "appstreamcli validate --pedantic: $output"

for xml in "$root/share/metainfo/$id.metainfo.xml" "$root/share/mime/packages/$id.xml"; do
  output=$(xmllint --noout "$xml" 2>&1) || fail "xmllint $xml: $output"
done

# The file type compiles into a MIME database, and a position file is
# recognised by its content alone.
mime=$(mktemp -d)
cp -r "$root/share/mime" "$mime/"
output=$(XDG_DATA_DIRS="$mime" update-mime-database "$mime/mime" 2>&1) || fail "update-mime-database: $output"
[ -z "$output" ] || fail "update-mime-database: $output"
grep -q '^application/x-quelvora-position:\*\.pos$' "$mime/mime/globs" || fail "no *.pos glob in the database"
grep -aq '\[window\]' "$mime/mime/magic" || fail "no [window] magic in the database"
rm -rf "$mime"

output=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/Quelvora.1.gz" 2>&1 >/dev/null) ||
  fail "man: $output"
[ -z "$output" ] || fail "man warns: $output"
page=$(LC_ALL=C.UTF-8 man -l "$root/share/man/man1/Quelvora.1.gz" 2>/dev/null)
for section in SYNOPSIS OPTIONS KEYS FILES ENVIRONMENT; do
  grep -q "^$section" <<<"$page" || fail "the manual page has no $section"
done

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "install check passed"
