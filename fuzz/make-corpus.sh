#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/ (git-ignored).
# Seeds are small and made here from text; the fuzzers grow their own corpora from them.
# Usage: fuzz/make-corpus.sh [corpus-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=${1:-$here/corpus}

seed() {  # seed TARGET NAME: stdin becomes the seed file
    mkdir -p "$corpus/$1"
    cat >"$corpus/$1/$2"
}

# Settings file: the file's bytes, then 48 control bytes (the fuzz target reads its
# set-up and operations from the end). Each control byte pattern steers differently:
# 02 and 0B give writes into a file present, 05 into a missing file, 0E a read-only
# file, 08 one write, 00 one read.
ini_texts=(
    'utf8|[START]\r\nedFileDir=/home/ana/\r\nedPreText=星际II-\r\nspPicNum=1\r\nspPicTime=5\r\nspNumLen=2\r\nspStartNum=0\r\ntbVol=1000\r\n'
    'gbk|[START]\r\nedFileDir=C:\\\\\r\nedPreText=\xd0\xc7\xbc\xcaII-\r\nspPicNum=1\r\n'
    'gbk-utf8-lookalike|[START]\r\nedPreText=\xcb\xb5\r\nedFileDir=\xb0\xa1\r\nspPicNum=2\r\n'
    'bom|\xef\xbb\xbf[START]\r\nspPicNum=3\r\n'
    'no-final-newline|[START]\r\nspPicNum=4'
    'lf-only|[Other]\nspPicNum=9\n[START]\nSPPICNUM = 5 \n; a comment\n'
    'duplicates|[start]\r\ntbVol=1\r\n[START]\r\ntbVol=2\r\ntbvol=3\r\n'
    'quotes|[START]\r\nedPreText="  quoted  "\r\nedFileDir='"'"'/tmp'"'"'\r\n'
    'odd-lines|garbage\r\n[START\r\n=novalue\r\n[]\r\n\r\n  [ START ]  tail\r\nkey=a=b\r\n'
    'cr-only|[START]\rspPicNum=1\rtbVol=5\r'
    'empty|'
    'lead-byte-at-end|[START]\r\nedPreText=\xb0\r\nspNumLen=2\r\xb0'
    'bom-inside|[START]\r\n\xef\xbb\xbfspPicNum=1\r\n\xef\xbb\xbf[Other]\r\n'
)
controls=(00 02 05 08 0B 0E 11 2A)
for entry in "${ini_texts[@]}"; do
    name=${entry%%|*}
    text=${entry#*|}
    for c in "${controls[@]}"; do
        { printf '%b' "$text"; printf "\\x$c%.0s" $(seq 48); } | seed fuzz_inifile "$name-$c"
    done
done
{ printf '[START]\r\nedPreText='; head -c 2100 /dev/zero | tr '\0' 'a'; printf '\r\n'; printf '\x02%.0s' $(seq 48); } |
    seed fuzz_inifile long-value-02

# Integer conversion: the text itself.
strtoint_texts=('0' '1234' '007' '-15' '+15' '  \t 12' '2147483647' '-2147483648' '2147483648' '-2147483649'
    '99999999999999999999' '' '   ' '-' '+-1' '12 ' '1 2' 'abc' '1e3' '１２' '$ff' '$FF' 'xA' 'XA' '0x1f' '0X1F'
    ' -$10' '+0x10' '$0000000000ff' '$7FFFFFFF' '$80000000' '$FFFFFFFF' '-$FFFFFFFF' '$100000000' '$' '0x' 'x'
    '$-1' '$ 1' '$1g' 'ff' '0b1' '0f')
i=0
for t in "${strtoint_texts[@]}"; do
    printf '%b' "$t" | seed fuzz_strtoint "seed-$i"
    i=$((i + 1))
done

# Picture number: folder, then prefix, then 8 bytes read from the end as the number
# and the digits (each a 32-bit integer).
picture_seeds=(
    'root|/home/ana/\\星际II-|\x00\x00\x00\x01\x00\x00\x00\x02'
    'no-slash|/tmp/frames\\clip-|\x00\x00\x00\x07\x00\x00\x00\x03'
    'negative|D:/frames\\a|\xff\xff\xff\xfb\x00\x00\x00\x02'
    'wide|frames\\|\x00\x00\x00\x7b\x00\x00\x00\x14'
    'zero-digits|\\\\|\x00\x00\x00\x07\x00\x00\x00\x00'
    'negative-digits|/x/\\p|\x00\x00\x00\x01\xff\xff\xff\xff'
    'smallest|/\\|\x80\x00\x00\x00\x00\x00\x00\x10'
    'seventeen|/\\|\x7f\xff\xff\xff\x00\x00\x00\x11'
)
for entry in "${picture_seeds[@]}"; do
    IFS='|' read -r name text tail <<<"$entry"
    { printf '%b' "$text"; printf '%b' "$tail"; } | seed fuzz_picturename "$name"
done

# Frame copy: the fuzz target reads its choices from the end and the frame bytes
# from the start; uniform patterns of different bytes steer into different formats.
for b in 01 02 03 05 09 0D 11 21 41 81 C3 FF; do
    for n in 64 256 1024; do
        printf "\\x$b%.0s" $(seq "$n") | seed fuzz_copyframe "pattern-$b-$n"
    done
done
# Stream range: real H.264 and H.265 parameter sets and decoder configuration records
# (x264 and x265 output, full range, 240 x 120, 4:4:4), as hex.
range_seeds=(
    'avc-record|01f4000bffe1001c67f4000b91d640f11f89c05b808080a0000003002000000641e2854901000568ebc06bcbfff8f800'
    'h264-sps|67f4000b91d640f11f89c05b808080a0000003002000000641e28549'
    'hevc-record|0104080000009e0800000000fff000fcfff8f800000f03200001001740010c01ffff0408000003009e080000030000ff959809210001002c4201010408000003009e080000030000ff9003c40f2cb2b349265780b701010104000003000400000300642022000100084401c1703062b120'
    'h265-sps|4201010408000003009e080000030000ff9003c40f2cb2b349265780b701010104000003000400000300642022'
)
for entry in "${range_seeds[@]}"; do
    name=${entry%%|*}
    hex=${entry#*|}
    printf '%b' "$(printf '%s' "$hex" | sed 's/../\\x&/g')" | seed fuzz_streamrange "$name"
done
# Deflate: no cuts and runs, cuts and runs of several values, bytes with no runs.
{ printf '\x00'; printf 'a%.0s' $(seq 600); } | seed fuzz_deflate "one-run"
{ printf '\x03\x00\x10\x01\x00\x02\x00'; for v in 0 1 2 3 4; do printf "\\x0$v%.0s" $(seq 300); done; } | seed fuzz_deflate "cut-runs"
{ printf '\x00'; seq 1 400 | tr -d '\n'; } | seed fuzz_deflate "digits"
echo "corpus written to $corpus"
