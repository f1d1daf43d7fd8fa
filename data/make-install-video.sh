#!/bin/sh
# Makes data/install.mp4, the looping video of the virtual camera tab: the three steps of
# setting up the virtual camera, one after the other, beside a moving test picture that stands
# for the camera. 640 x 260 at 10 frames per second, 4.5 s, H.264 without sound, about 30 KB.
#
#   data/make-install-video.sh [OUTPUT]      (default: data/install.mp4 beside this script)
#
# Needs Debian's ffmpeg (libx264, drawtext) and fonts-dejavu-core.
set -eu
here=$(dirname "$0")
out=${1:-$here/install.mp4}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
for f in "$font" "$bold"; do
  [ -r "$f" ] || { echo "make-install-video: $f missing (install fonts-dejavu-core)" >&2; exit 1; }
done
W=640 H=260 FPS=10 LEN=4.5

# One step's line at height Y: bright from START until END, dimmed otherwise.
step() { # Y TEXT START END
  on="gte(t,$3)*lt(t,$4)"
  echo "drawtext=fontfile=$font:text='$2':x=40:y=$1:fontsize=19:fontcolor=white@0.35:enable='not($on)',drawtext=fontfile=$bold:text='$2':x=40:y=$1:fontsize=19:fontcolor=white:enable='$on'"
}

ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=0x1c2230:s=${W}x${H}:r=$FPS:d=$LEN" \
  -f lavfi -i "testsrc2=s=176x99:r=$FPS:d=$LEN" \
  -filter_complex "[0]drawtext=fontfile=$bold:text='cuewright Virtual Cam':x=40:y=34:fontsize=24:fontcolor=0x7fb4ff,\
$(step 96 '1  Install the camera extension' 0 1.5),\
$(step 136 '2  Choose cuewright Camera in your video app' 1.5 3),\
$(step 176 '3  Your camera and script go on the call' 3 99),\
drawbox=x=424:y=30:w=184:h=107:color=0x7fb4ff:t=2[bg];[bg][1]overlay=x=428:y=34" \
  -an -c:v libx264 -preset veryslow -crf 32 -pix_fmt yuv420p -g 45 -movflags +faststart \
  -map_metadata -1 -fflags +bitexact -flags:v +bitexact "$out"
