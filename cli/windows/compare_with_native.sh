#!/usr/bin/env bash
# zolf.exe under Wine against the native build's zolf: each command runs in
# two folders that hold the same inputs, once natively and once under Wine,
# with the same relative names from the same working folder, and standard
# output, standard error, the exit status and every file left in the
# folder must come out identical, byte for byte. The inputs: the bundled
# sample, the fitted fixture, random streams of every width, channel count
# and mixer from the native build's web_fixtures, the hostile corpus
# (tests/corpus/), and the sample under a name outside ASCII. Then what
# only Windows does: encode refused on a build without the encoder, a
# derived name joined with "\", a wildcard expanded, a read-only file
# refused and kept, and Ctrl-C while standard input is copied.
#
#   compare_with_native.sh ZOLF_EXE WORK_DIR EMULATOR...
#
# The native build is $ZOLF_NATIVE_BUILD, or build/native beside the
# sources (the win64 test preset names it), built before this test runs.
# Everything it writes lies below WORK_DIR, a folder of its own beside
# ZOLF_EXE, which it empties first.
set -euo pipefail

[[ $# -ge 3 ]] || { echo "usage: compare_with_native.sh ZOLF_EXE WORK_DIR EMULATOR..." >&2; exit 2; }
exe=$1 work=$2
shift 2
emulator=("$@")
[[ -f $exe ]] || { echo "compare_with_native: no $exe" >&2; exit 2; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
build=$(dirname "$exe")
work=$(realpath -m "$work")
[[ $work == "$build"/?* ]] && [[ ! -e $work || -f $work/.zolf-exe-test ]] ||
  { echo "compare_with_native: $work is not a fresh folder inside $build" >&2; exit 2; }
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
native=${ZOLF_NATIVE_BUILD:-$source_dir/build/native}

die() {
  echo "compare_with_native: FAILED: $*" >&2
  exit 1
}

[[ -x $native/zolf && -x $native/web_fixtures ]] ||
  die "this test compares with the native build, which is not in $native: build it first" \
    "(cmake --preset native && cmake --build --preset native), or name it with ZOLF_NATIVE_BUILD"

rm -rf "$work"
mkdir -p "$work/inputs" "$work/results"
touch "$work/.zolf-exe-test"

# --- the inputs, the same in both folders --------------------------------------------
inputs=$work/inputs
cp "$source_dir/samples/fractal-etude.wav" "$inputs/sample.wav"
cp "$source_dir/tests/fixtures/fitted-etude.wav" "$inputs/fitted.wav"
cp "$source_dir/samples/fractal-etude.wav" "$inputs/Étude ♪.wav"
"$native/web_fixtures" tests "$inputs/random" >/dev/null || die "$native/web_fixtures"
rm -f "$inputs/random/manifest.json"
mkdir "$inputs/corpus"
find "$source_dir/tests/corpus" -maxdepth 1 -type f -name '*.wav' -exec cp {} "$inputs/corpus/" \;
for folder in decoded decoded-corpus kept-going; do
  mkdir "$inputs/$folder"
done
echo "earlier contents" >"$inputs/existing.wav"
cp -r "$inputs" "$work/native"
cp -r "$inputs" "$work/windows"

# The names of the inputs in FOLDER that match PATTERN, in one order.
listed() { (cd "$inputs" && find "$1" -type f -name "$2" | LC_ALL=C sort); }
mapfile -t random_streams < <(listed random '*.wav')
mapfile -t decodable < <(listed random 'table-*.wav'; listed random 'recorded-*.wav')
mapfile -t corpus < <(listed corpus '*.wav')

# --- one command, both ways ------------------------------------------------------------
cases=0
# compare STATUS NAME [--stdin FILE] ARGS...: the command must end with
# STATUS on both sides, and everything it leaves must be the same.
compare() {
  local expected=$1 name=$2
  shift 2
  local input=/dev/null
  if [[ $1 == --stdin ]]; then
    input=$2
    shift 2
  fi
  local results=$work/results/$cases native_status=0 windows_status=0
  mkdir "$results"
  (cd "$work/native" && "$native/zolf" "$@" <"$input" >"$results/native.out" 2>"$results/native.err") ||
    native_status=$?
  (cd "$work/windows" &&
    "${emulator[@]}" --raw --stdin "$input" "$exe" "$@" >"$results/windows.out" 2>"$results/windows.err") ||
    windows_status=$?
  cases=$((cases + 1))
  [[ $native_status == "$expected" ]] ||
    die "$name: the native zolf exits with $native_status, not $expected: $(head -c 2000 "$results/native.err")"
  [[ $windows_status == "$native_status" ]] ||
    die "$name: zolf.exe exits with $windows_status, the native zolf with $native_status:" \
      "$(head -c 2000 "$results/windows.err")"
  cmp -s "$results/native.out" "$results/windows.out" ||
    die "$name: standard output differs:"$'\n'"$(diff <(od -c "$results/native.out") <(od -c "$results/windows.out") | head -20)"
  cmp -s "$results/native.err" "$results/windows.err" ||
    die "$name: standard error differs:"$'\n'"$(diff "$results/native.err" "$results/windows.err" | head -20)"
  diff -r "$work/native" "$work/windows" >"$results/folders.diff" 2>&1 ||
    die "$name: the folders differ afterwards:"$'\n'"$(head -20 "$results/folders.diff")"
}

# The command line itself (the help of the whole program names encode as
# this build has it, so each command's own is compared).
compare 0 "the version" --version
compare 0 "decode's help" decode --help
compare 0 "verify's help" verify --help
compare 2 "an unknown option" decode --bogus sample.wav
compare 2 "an unknown command" bogus sample.wav
compare 2 "-o with two inputs" decode sample.wav fitted.wav -o never.wav

# Describing files.
compare 0 "info of the sample" info sample.wav
compare 0 "info of the fitted fixture" info fitted.wav
compare 0 "info --json of the sample" info --json sample.wav
compare 0 "info of a name outside ASCII" info "Étude ♪.wav"
compare 0 "info of standard input" --stdin sample.wav info -
compare 0 "info of the random streams" info "${random_streams[@]}"
compare 0 "info --json of the random streams" info --json "${random_streams[@]}"
compare 1 "info of the corpus" info "${corpus[@]}"
compare 1 "info --json of the corpus" info --json "${corpus[@]}"
compare 1 "info of a missing file" info missing.wav

# Verifying them.
compare 0 "verify the sample" verify sample.wav
compare 0 "verify the sample at its own rate" verify --factor 1 sample.wav
compare 0 "verify the sample at 88200 Hz" verify --rate 88200 sample.wav
compare 1 "verify the random streams" verify "${random_streams[@]}"
compare 1 "verify the corpus" verify "${corpus[@]}"
compare 2 "verify at a factor that is not a power of two" verify --factor 3 sample.wav

# Decoding the sample into every file type and width.
compare 0 "decode to WAVE" decode sample.wav -o sample.wav.out.wav
compare 0 "decode to Wave64" decode sample.wav -o sample.w64
compare 0 "decode to RF64" decode sample.wav -o sample.rf64
compare 0 "decode to AIFF" decode sample.wav -o sample.aiff
compare 0 "decode to FLAC" decode sample.wav -o sample.flac
compare 0 "decode to FLAC named by --type" decode sample.wav --type flac -o sample-flac.bin
compare 0 "decode to 16 bits" decode sample.wav --bits 16 -o sample-16.wav
compare 0 "decode to 24 bits" decode sample.wav --bits 24 -o sample-24.wav
compare 0 "decode to 32 bits" decode sample.wav --bits 32 -o sample-32.wav
compare 0 "decode to 16-bit FLAC" decode sample.wav --bits 16 -o sample-16.flac
compare 0 "decode to 24-bit AIFF" decode sample.wav --bits 24 -o sample-24.aiff
compare 0 "decode at factor 1" decode sample.wav --factor 1 -o sample-x1.wav
compare 0 "decode at factor 2 on one thread" decode sample.wav --factor 2 -j 1 -o sample-x2.wav
compare 0 "decode at 88200 Hz" decode sample.wav --rate 88200 -o sample-88200.wav
compare 0 "decode the fitted fixture at factor 8" decode fitted.wav --factor 8 -o fitted-x8.wav
compare 0 "decode quietly" decode -q fitted.wav -o fitted-quiet.wav
compare 0 "decode to standard output" decode sample.wav -o -
compare 0 "decode 16 bits to standard output" decode sample.wav --bits 16 -o -
compare 0 "decode standard input" --stdin sample.wav decode - -o from-stdin.wav
compare 0 "decode under a derived name outside ASCII" decode "Étude ♪.wav"
compare 0 "decode into a name outside ASCII" decode sample.wav -o "décodé ♫.w64"
compare 2 "decode at a rate the stream lacks" decode sample.wav --rate 96000 -o never.wav
compare 2 "decode to FLAC at 32 bits" decode sample.wav --bits 32 -o never.flac
compare 2 "decode to a type zolf does not write" decode sample.wav -o never.mp3
compare 2 "decode 24 bits to standard output" decode sample.wav --bits 24 -o -

# An existing output: refused and kept without -f, replaced with it.
compare 1 "decode onto an existing file" decode sample.wav -o existing.wav
compare 0 "decode onto an existing file with -f" decode sample.wav -f -o existing.wav
compare 2 "decode onto its own input" decode sample.wav -f -o sample.wav
compare 2 "decode onto its own input by another name" decode sample.wav -f -o ./random/../sample.wav

# Many inputs into a folder, the corpus with and without --keep-going.
compare 0 "decode the random streams into a folder" decode --output-dir decoded/ "${decodable[@]}"
compare 0 "decode the random streams into a folder as FLAC" decode --type flac --output-dir decoded/ "${decodable[@]}"
compare 1 "decode the corpus into a folder" decode --output-dir decoded-corpus/ "${corpus[@]}"
compare 1 "decode the corpus, going past bad super-frames" decode --keep-going --output-dir kept-going/ "${corpus[@]}"
compare 1 "decode a damaged stream, going past its bad super-frames" decode --keep-going random/damaged.wav \
  -o damaged-kept.wav
compare 1 "decode a damaged stream" decode random/damaged.wav -o damaged.wav
compare 1 "decode a cut stream" decode random/cut.wav -o cut.wav
compare 1 "decode a plain WAVE file" decode random/plain.wav -o plain.wav

# --- what only Windows does ------------------------------------------------------------
windows=$work/windows
run_windows() { (cd "$windows" && "${emulator[@]}" --raw "$exe" "$@"); }
results=$work/results/windows-only
mkdir "$results"

# Encoding: libzolf has no encoder on Windows, and says so before
# anything is read or written.
status=0
run_windows encode sample.wav -o encoded.wav >"$results/encode.out" 2>"$results/encode.err" || status=$?
[[ $status == 2 ]] || die "zolf.exe encode exits with $status, not 2"
grep -q '^zolf: encode: this build of zolf has no encoder (libzolf .*Windows)' "$results/encode.err" ||
  die "zolf.exe encode says: $(cat "$results/encode.err")"
[[ ! -s $results/encode.out && ! -e $windows/encoded.wav ]] || die "zolf.exe encode wrote something"
run_windows encode --help >"$results/encode-help.out" 2>&1 || die "zolf.exe encode --help"
grep -q 'not in this build' "$results/encode-help.out" || die "zolf encode --help does not say it is not built"

# A derived name in a folder given without a separator at its end.
mkdir "$windows/joined"
run_windows decode --factor 1 --output-dir joined sample.wav >"$results/joined.out" 2>"$results/joined.err" ||
  die "decoding into joined: $(cat "$results/joined.err")"
grep -qF 'wrote joined\sample.44100.wav: WAVE' "$results/joined.out" || die "zolf.exe says: $(cat "$results/joined.out")"
cmp -s "$windows/joined/sample.44100.wav" "$work/native/sample-x1.wav" || die "joined/sample.44100.wav differs"

# A wildcard that no shell expanded: the names it matches, in order, as
# the native zolf takes them from bash.
run_windows info 'random/table-16bit-*.wav' >"$results/wildcard.out" 2>&1 || die "zolf.exe info 'random/table-16bit-*.wav'"
(cd "$work/native" && "$native/zolf" info random/table-16bit-*.wav) >"$results/wildcard-native.out" 2>&1 ||
  die "zolf info random/table-16bit-*.wav"
cmp -s "$results/wildcard.out" "$results/wildcard-native.out" || die "zolf.exe expands 'random/table-16bit-*.wav' otherwise"
grep -q '^random/table-16bit-4ch-mix2.wav: ZOLF stream' "$results/wildcard.out" || die "the wildcard matched nothing"

# A read-only file is refused, with or without -f, and kept.
echo "read-only contents" >"$windows/read-only.wav"
# Wine shows a file without write permission as read-only.
chmod a-w "$windows/read-only.wav"
status=0
run_windows decode sample.wav -f -o read-only.wav >/dev/null 2>"$results/read-only.err" || status=$?
[[ $status == 1 ]] && grep -q 'read-only.wav: is read-only' "$results/read-only.err" ||
  die "decoding onto a read-only file: status $status, $(cat "$results/read-only.err")"
[[ $(cat "$windows/read-only.wav") == "read-only contents" ]] || die "the read-only file changed"
if compgen -G "$windows/.read-only.wav.*" >/dev/null || compgen -G "$windows/.sample.*" >/dev/null; then
  die "a temporary file was left behind: $(ls -a "$windows")"
fi

# Ctrl-C while standard input is being copied: the copy in %TEMP% goes
# with the process, and no output appears. Wine hands the process's SIGINT
# to its console control handlers, as Windows does Ctrl-C.
prefix=
for ((i = 0; i + 1 < ${#emulator[@]}; ++i)); do
  [[ ${emulator[i]} == --prefix ]] && prefix=${emulator[i + 1]}
done
[[ -d $prefix/drive_c/users ]] || die "no Wine prefix among the emulator's arguments (${emulator[*]})"
spooled() { find "$prefix/drive_c/users" -name 'zolf-stdin-*.tmp' | LC_ALL=C sort; }
spooled_before=$(spooled)
fifo=$work/interrupted-input
mkfifo "$fifo"
# The writer sends the first bytes and keeps the pipe open, so that zolf.exe
# waits for more.
(exec 3>"$fifo"; head -c 1000 "$windows/sample.wav" >&3; exec sleep 60) </dev/null >/dev/null 2>&1 &
writer=$!
output=interrupted-$$.wav
(cd "$windows" && exec "${emulator[@]}" --raw --stdin "$fifo" "$exe" decode - -o "$output") >/dev/null 2>&1 &
runner=$!
zolf_pid=
for ((tries = 0; tries < 300; ++tries)); do
  sleep 0.1
  if [[ $(spooled) != "$spooled_before" ]]; then
    # The program itself, by its Windows name, not Wine's start.exe
    # that launched it.
    zolf_pid=$(pgrep -f -- "\\\\zolf\\.exe decode - -o ${output//./\\.}\$" || true)
    [[ -z $zolf_pid ]] || break
  fi
done
[[ -n $zolf_pid ]] || { kill "$writer"; die "zolf.exe never started copying standard input"; }
kill -INT "$zolf_pid"
for ((tries = 0; tries < 300; ++tries)); do
  kill -0 "$zolf_pid" 2>/dev/null || break
  sleep 0.1
done
kill "$writer" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
kill -0 "$zolf_pid" 2>/dev/null && die "zolf.exe goes on after Ctrl-C"
[[ $(spooled) == "$spooled_before" ]] || die "Ctrl-C left the copy of standard input behind: $(spooled)"
[[ ! -e $windows/$output ]] || die "Ctrl-C left an output"

echo "compare_with_native: $cases commands of zolf.exe under Wine write what the native zolf writes"
