#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it: its
# control data and files, lintian's verdict, and that the program unpacked
# from it starts and shows a position file given on the command line.
#   check-package.sh <build folder> <end-to-end test program>
set -euo pipefail
build=$(cd "$1" && pwd)
e2e=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/quelvora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single quelvora_*.deb made" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

info=$(dpkg-deb --info "$deb")
echo "$info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quelvora ] || fail "package name $(field Package)"
[ "$(field Version)" = 1.2 ] || fail "version $(field Version)"
depends=$(field Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
recommends=$(field Recommends)
grep -q "\bqt6-translations-l10n\b" <<<"$recommends" || fail "Recommends lacks qt6-translations-l10n: $recommends"
controls=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
for script in preinst postinst prerm postrm config; do
  if grep -q "^\./$script$" <<<"$controls"; then fail "the package has a $script script"; fi
done

contents=$(dpkg-deb --contents "$deb")
echo "$contents"
for file in ./usr/bin/Quelvora ./usr/share/applications/com.example.Quelvora.desktop \
  ./usr/share/metainfo/com.example.Quelvora.metainfo.xml ./usr/share/mime/packages/com.example.Quelvora.xml \
  ./usr/share/man/man1/Quelvora.1.gz ./usr/share/doc/quelvora/copyright \
  ./usr/share/icons/hicolor/256x256/apps/com.example.Quelvora.png; do
  grep -q " $file\$" <<<"$contents" || fail "$file is not in the package"
done

if command -v lintian >/dev/null; then
  # Errors fail; the warnings that remain are listed.
  lintian_output=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
  echo "lintian:"
  echo "$lintian_output"
  if grep -q '^E: ' <<<"$lintian_output"; then fail "lintian reports errors"; fi
else
  fail "lintian is not installed (scripts/install-deps.sh --tests installs it)"
fi

dpkg-deb -x "$deb" "$work/root"
QUELVORA_E2E_PROGRAM="$work/root/usr/bin/Quelvora" "$e2e" packagedProgramShowsTheFileGiven ||
  fail "the unpacked program did not show the file given"

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "package check passed"
