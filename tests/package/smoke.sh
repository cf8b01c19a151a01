#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it into a temporary root (never the system folders)
# and runs it from there with a private home: a headless conversion script, then the window offscreen
# with a subtitle. Nothing may be written below the unpacked prefix.
#   smoke.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package smoke test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/calvetta_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single calvetta_*.deb: ${debs[*]}"
deb=${debs[0]}

# Dependencies: computed from the binaries, plus what the program loads by itself.
depends=$(dpkg-deb -f "$deb" Depends)
for want in libqt6widgets6 libqscintilla2-qt6 libgstreamer1.0-0 qt6-qpa-plugins gstreamer1.0-plugins-good \
            gstreamer1.0-libav libmediainfo0v5 fonts-nanum qt6-translations-l10n; do
  [[ $depends == *"$want"* ]] || fail "Depends lacks $want: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
prefix=$root/usr
lib=$(cd "$prefix" && find lib -mindepth 1 -maxdepth 2 -type d -name calvetta | head -n 1)
[ -n "$lib" ] || fail "no private library folder"
for f in bin/calvetta "$lib/Calvetta" "$lib/libCalvettaGui.so" "$lib/libVelSysInfo.so" \
         "$lib/gst-plugins/libgstvelfilter.so" share/calvetta/Calvetta.ini share/calvetta/VelSyntax.ini \
         share/calvetta/Scripts/srt2sami.vel share/calvetta/help/index.html share/man/man1/calvetta.1.gz \
         share/icons/hicolor/scalable/apps/calvetta.svg share/icons/hicolor/48x48/apps/calvetta.png \
         share/mime/packages/calvetta.xml share/doc/calvetta/copyright; do
  [ -e "$prefix/$f" ] || fail "missing /usr/$f"
done
desktop=$(ls "$prefix"/share/applications/*.desktop)
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "metainfo does not validate"; }

# File types as a desktop sees them: the system's database with the package's types added.
xdg=$work/xdg
mkdir -p "$xdg/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$prefix"/share/mime/packages/*.xml "$xdg/mime/packages/"
update-mime-database "$xdg/mime" >/dev/null 2>&1
touch "$work/x.smi" "$work/x.vel" "$work/x.srt"
for want in "x.smi application/x-sami" "x.vel application/x-calvetta-script" "x.srt application/x-subrip"; do
  got=$(XDG_DATA_HOME=$work/none XDG_DATA_DIRS=$xdg mimetype -b "$work/${want% *}")
  [ "$got" = "${want#* }" ] || fail "${want% *} is $got, not ${want#* }"
  grep -q "MimeType=.*${want#* };" "$desktop" || fail "desktop entry does not open ${want#* }"
done

listing() { (cd "$root" && find . -printf '%p %y %s %m %T@\n' | sort); }
listing >"$work/before"

home=$work/home
mkdir -p "$home"
run=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME
     -u XDG_RUNTIME_DIR -u GST_PLUGIN_PATH HOME="$home" QT_QPA_PLATFORM=offscreen)

# A headless conversion with a shipped script.
printf '1\r\n00:00:01,000 --> 00:00:02,500\r\n첫 줄\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nsecond\r\n' >"$work/in.srt"
"${run[@]}" "$prefix/bin/calvetta" "$prefix/share/calvetta/Scripts/srt2sami.vel" "$work/in.srt" "$work/out.smi" \
  >"$work/script.log" 2>&1 || { cat "$work/script.log"; fail "conversion script failed"; }
grep -qi '<SYNC Start=1000>' "$work/out.smi" || fail "converted file lacks the first sync"
grep -q '첫 줄' "$work/out.smi" || fail "converted file lacks the Korean text"
config=$home/.config/Calvetta
for f in Calvetta.ini Calvetta.hdr style.ini; do
  [ -f "$config/$f" ] || fail "settings not seeded into the private home: $f"
done

# The window, offscreen, with the converted subtitle. Log level 5 logs when the main window is shown.
sed -i 's/^LOG_LEVEL=[0-9]*/LOG_LEVEL=5/' "$config/Calvetta.ini"
"${run[@]}" "$prefix/bin/calvetta" "$work/out.smi" >"$work/window.log" 2>&1 &
pid=$!
shown=
for _ in $(seq 1 600); do
  if grep -qs 'Main window shown' "$config"/LOG/LOG*.log; then shown=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$shown" ] || { cat "$work/window.log"; fail "the main window was not shown"; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { cat "$work/window.log"; fail "the window run ended with status $status"; }

listing >"$work/after"
diff -u "$work/before" "$work/after" >&2 || fail "files below the unpacked prefix changed"
echo "package smoke test: $(basename "$deb") $(du -k "$deb" | cut -f1) KB"
