#!/bin/sh
# Makes the awkward files users bring, with the ffmpeg program: tests/corpus/make-corpus.sh <folder>
# Every file is small (a few seconds, small pictures) so the whole set takes seconds to make.
# The reliability test runs this at test time; nothing made here is committed.
set -eu
OUT=$1
mkdir -p "$OUT"
cd "$OUT"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# Frame numbers as picture, a tone as sound.
SRC="-f lavfi -i testsrc2=size=320x240:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000"
H264="-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30"

# A phone clip: stored 320x180, displayed upright (90 degrees in its display matrix).
ff -f lavfi -i testsrc2=size=320x180:rate=30 -f lavfi -i sine=sample_rate=48000 -t 2 $H264 -c:a aac tmp-flat.mp4
ff -i tmp-flat.mp4 -c copy -metadata:s:v:0 rotate=90 rotated.mp4
# Portrait and 4:3 pictures.
ff -f lavfi -i testsrc2=size=180x320:rate=30 -f lavfi -i sine=sample_rate=48000 -t 2 $H264 -c:a aac portrait.mp4
ff $SRC -t 2 $H264 -c:a aac four-three.mp4
# An edit list that starts the presentation with 10 s of nothing, as cameras leave it.
ff $SRC -t 4 $H264 -c:a aac tmp-plain.mp4
ff -itsoffset 10 -i tmp-plain.mp4 -c copy edit-list-offset.mp4
# A stream cut out of a broadcast: its clock starts at 10 s (11.4 s with the muxer's delay).
ff -i tmp-plain.mp4 -c copy -output_ts_offset 10 stream-offset.ts
# Variable frame rate: frames of 1/30 s and 1/10 s in turn (40 frames over 2.67 s).
ff -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 40 \
   -vf "setpts='(floor(N/2)*(1/30+1/10)+mod(N,2)*(1/30))/TB'" -fps_mode passthrough $H264 \
   -video_track_timescale 90000 vfr.mp4
# An MPEG-2 program stream, as a camera writes it (its first picture at about 0.5 s).
ff $SRC -t 3 -c:v mpeg2video -q:v 4 -g 15 -c:a mp2 -f vob mpeg2-program.mpg
# VP9 with Opus in WebM.
ff $SRC -t 2 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k -g 30 -c:a libopus webm-vp9-opus.webm
# Three seconds and less.
ff $SRC -t 2 $H264 -c:a aac short-2s.mp4
# Half downloaded: the index first (faststart), the file cut in the middle of its samples.
ff $SRC -t 4 $H264 -c:a aac -movflags +faststart tmp-full.mp4
size=$(wc -c < tmp-full.mp4)
head -c $((size / 2)) tmp-full.mp4 > half-downloaded.mp4
# Files that cannot be opened.
: > zero-bytes.mp4
printf 'This is a note, not a video.\n' > text.mp4
# Arbitrary bytes, the same on every run (white noise of a fixed seed as 8-bit samples): one in a
# hundred draws of /dev/urandom probes as a lyrics or raw H.263 file, and a file that changes from
# run to run is no fixture.
ff -f lavfi -i anoisesrc=sample_rate=48000:amplitude=1:seed=20261212 -t 2 -ac 1 -f u8 tmp-noise.raw
head -c 65536 tmp-noise.raw > random-bytes.mp4
ff $SRC -t 2 $H264 -c:a aac tmp-moov-last.mp4   # the index last, then cut off
size=$(wc -c < tmp-moov-last.mp4)
head -c $((size * 3 / 4)) tmp-moov-last.mp4 > moov-missing.mp4
# A named pipe that no program writes into: opening it would wait for a writer for good.
rm -f named-pipe.mp4
mkfifo named-pipe.mp4
# A file that opens but holds neither pictures nor sound: one subtitle track.
printf '1\n00:00:00,000 --> 00:00:02,000\nNo picture, no sound.\n' > tmp-subtitles.srt
ff -i tmp-subtitles.srt -c:s mov_text subtitles-only.mp4
# A name with a percent sign and non-Latin letters.
cp short-2s.mp4 "名字 100%.mp4"
rm -f tmp-*
