#!/usr/bin/env bash
# Times the headless conversions as whole processes against ffmpeg on the same files:
#   srt2sami.vel (SRT import and SAMI save) and sami2srt.vel (SAMI load and SRT export), plus an empty script
#   (the start alone). The input is a generated two-language SAMI file of 100,000 syncs (about 8.6 MB, UTF-8,
#   CR LF); its SRT comes from sami2srt.vel itself.
#   bench/script/convert.sh [BUILD_DIR]   (default build; needs hyperfine, ffmpeg, python3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
bin=$build/bin/Calvetta
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen

python3 - <<'PY'
kr = ["안녕, 날씨 좋네", "어디 가?", "<i>조심해!</i>", "그게 무슨 말이야?"]
en = ["Hello, nice weather", "Where to?", "Watch out!", "What do you mean?"]
out = ["<SAMI>", "<HEAD>", "<TITLE>bench</TITLE>", '<STYLE TYPE="text/css">', "<!--",
       "P { margin-left:8pt; margin-right:8pt; margin-bottom:2pt; margin-top:2pt; text-align:center; "
       "font-size:20pt; font-family:Arial, Sans-serif; font-weight:bold; color:white; }",
       ".KRCC { Name:Korean; lang:ko-KR; SAMIType:CC; }", ".ENCC { Name:English; lang:en-US; SAMIType:CC; }",
       "-->", "</STYLE>", "</HEAD>", "<BODY>"]
t = 1000
for i in range(50000):
    k = i % 4
    out.append(f"<SYNC Start={t}><P Class=KRCC>{kr[k]}<br>{kr[(k + 1) % 4]}")
    out.append(f"<P Class=ENCC>{en[k]}")
    out.append(f"<SYNC Start={t + 2500}><P Class=KRCC>&nbsp;")
    out.append("<P Class=ENCC>&nbsp;")
    t += 3000
out += ["</BODY>", "</SAMI>", ""]
open("in.smi", "w", encoding="utf-8", newline="").write("\r\n".join(out))
PY
: > empty.vel
cp "$build/bin/Scripts/srt2sami.vel" "$build/bin/Scripts/sami2srt.vel" .
"$bin" sami2srt.vel in.smi in.srt

hyperfine -w 2 -r 15 -N --export-markdown "${TMPDIR:-/tmp}/convert-bench.md" \
  -n srt2sami "$bin srt2sami.vel in.srt back.smi" \
  -n "ffmpeg srt->ass" "ffmpeg -loglevel error -y -i in.srt ff.ass" \
  -n sami2srt "$bin sami2srt.vel in.smi back.srt" \
  -n "ffmpeg smi->srt" "ffmpeg -loglevel error -y -i in.smi ff.srt" \
  -n start "$bin empty.vel"
