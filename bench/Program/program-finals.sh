#!/usr/bin/env bash
# How soon the program's finals come after speech ends, measured from outside: the built program on a private
# desktop and sound server (Tests/Product/desktop.bash), listening to system audio after a Space in its subtitle
# window. The librivox clips of pocketsphinx-testdata are played as one stream, each clip a sentence followed by a
# pause, the set over the given rounds. A clip's speech ends at its last loud 10 ms frame (within 20 dB of its loud
# level); on the wall clock that is the playback's end less the audio after it. Its final is the first the
# recogniser reports after that moment, read from the session's recogniser log (session diagnostics are on for this
# run). Reports each clip's latency, then the median, p90 and max of all but the session's first sentence, which the
# recogniser hears before it has settled on the speaker.
# Not run by CI; run it on a quiet machine against a Release build tree:
#   bench/Program/program-finals.sh <build tree> [rounds, default 3] [pause after each clip in seconds, default 1.5]
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd) || exit 2
rounds=${2:-3}
pause_seconds=${3:-1.5}
source "$repository/bench/Program/program-desktop.bash"
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$pause_seconds" =~ ^[0-9]+(\.[0-9]+)?$ ]] ||
  fail "the rounds are a whole number and the pause a number of seconds: $rounds $pause_seconds"

clips=(/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0{870,880,890,920,930}.wav)
for clip in "${clips[@]}"; do [ -f "$clip" ] || fail "$clip is missing (package pocketsphinx-testdata)"; done

# The stream and, per clip, where its speech ends, in seconds before the stream's end.
stream="$work/finals.wav"
python3 - "$stream" "$rounds" "$pause_seconds" "${clips[@]}" >"$work/speech-ends" <<'EOF' ||
import array, math, sys, wave
out, rounds, pause, clips = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4:]
samples, ends = array.array("h"), []
for _ in range(rounds):
    for path in clips:
        with wave.open(path) as clip:
            if (clip.getframerate(), clip.getnchannels(), clip.getsampwidth()) != (16000, 1, 2):
                sys.exit(f"{path} is not 16 kHz mono 16-bit")
            pcm = array.array("h", clip.readframes(clip.getnframes()))
        frames = [pcm[i:i + 160] for i in range(0, len(pcm) - 159, 160)]
        level = [10 * math.log10(sum(s * s for s in f) / 160 + 1) for f in frames]
        loud = sorted(level)[int(0.9 * (len(level) - 1))]
        last = max(i for i, db in enumerate(level) if db >= loud - 20)
        ends.append(len(samples) + (last + 1) * 160)
        samples.extend(pcm)
        samples.extend([0] * int(pause * 16000))
with wave.open(out, "wb") as stream:
    stream.setnchannels(1), stream.setsampwidth(2), stream.setframerate(16000)
    stream.writeframes(samples.tobytes())
for end in ends:
    print(f"{(len(samples) - end) / 16000:.3f}")
EOF
  fail "could not write the clips' stream"

start_built_program_in_spanish '"sessionDiagnosticsEnabled": true'
sleep 5
wait_until 120 start_session || fail "Space in the subtitle window did not start a session"
sleep 2
paplay --device="$pulse_sink" "$stream" || fail "paplay could not play the clips"
played_until=$(date +%s.%N)
sleep 3
capture_stream_open || fail "the session stopped while the clips played"
# The stop writes the session's logs out.
wait_until 60 stop_session || fail "the session did not stop"
sleep 3

PYTHONPATH="$repository/bench/Program" python3 - "$played_until" "$work/speech-ends" "$XDG_DATA_HOME/Lumenvale/Diagnostics" <<'EOF' ||
import glob, math, sys
from recogniser_finals import finals as run_finals
played_until, ends_file, diagnostics = float(sys.argv[1]), sys.argv[2], sys.argv[3]
speech_ends = [played_until - float(line) for line in open(ends_file)]
finals = [final for run in glob.glob(f"{diagnostics}/*") for final in run_finals(run)]
if not finals:
    sys.exit("the session's log holds no finals")
finals.sort()
latencies = []
for index, end in enumerate(speech_ends):
    following = speech_ends[index + 1] if index + 1 < len(speech_ends) else float("inf")
    late = [(t, text) for t, text in finals if end <= t < following]
    if not late:
        print(f"clip {index + 1:2}: no final after its speech")
        continue
    latency = late[0][0] - end
    print(f"clip {index + 1:2}: {latency:5.2f} s  {late[0][1][-60:]}")
    if index > 0:
        latencies.append(latency)
if not latencies:
    sys.exit("no final followed a sentence after the first")
latencies.sort()
quantile = lambda q: latencies[max(0, math.ceil(q * len(latencies)) - 1)]  # nearest rank
print(f"finals after speech ends (all but the first sentence, {len(latencies)} of {len(speech_ends) - 1}): "
      f"median {quantile(0.5):.2f} s  p90 {quantile(0.9):.2f} s  max {latencies[-1]:.2f} s")
EOF
  fail "could not read the finals"
