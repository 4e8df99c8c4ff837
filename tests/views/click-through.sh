#!/bin/bash
# The library views in the real program, as a user meets them: under Xvfb, a small library with real
# audio files; "Мои артисты", a click on a tile opens its card, a click on an album opens its view, a
# click on a track plays it. Screenshots go to <build>/tests/views/artefacts/program-*.png.
# Run by hand: xvfb-run -a -s "-screen 0 1920x1080x24" tests/views/click-through.sh [build folder] [WxH]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
SIZE=${2:-970x700}
OUT=$BUILD/tests/views/artefacts
mkdir -p "$OUT"
DATA=$(mktemp -d)
trap 'kill $PID 2>/dev/null || true; rm -rf "$DATA"' EXIT
mkdir -p "$DATA/image/artist" "$DATA/image/album" "$DATA/music"
cp "$BUILD/bin/Resources/db_blank" "$DATA/data"
for i in 1 2 3; do
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=$((330 + 110 * i)):duration=20" -metadata title="Песня $i" "$DATA/music/$i.mp3"
done
ffmpeg -loglevel error -f lavfi -i "color=c=0x3a6ea5:s=400x300" -frames:v 1 "$DATA/image/artist/1.jpg"
ffmpeg -loglevel error -f lavfi -i "color=c=0xa53a6e:s=300x300" -frames:v 1 "$DATA/image/album/1.jpg"
sqlite3 "$DATA/data" <<SQL
INSERT INTO Artist (id, name, mbid) VALUES (1, 'Кино', '8b5e4c2a-0000-4000-8000-000000000001'),
  (2, 'Мумий Тролль', '8b5e4c2a-0000-4000-8000-000000000002'), (3, 'Сплин', '8b5e4c2a-0000-4000-8000-000000000003');
INSERT INTO Album (id, id_artist, title, date, id_type, mbid_group, id_album_release_active) VALUES (1, 1, 'Группа крови', '1988', 1, 'g-1', 1);
INSERT INTO AlbumRelease (id, id_album, title, date, discid) VALUES (1, 1, 'Группа крови', '1988-01-05', '');
INSERT INTO Track (id, id_album_release, number, title, time, recording_mbid) VALUES
  (1, 1, '1', 'Группа крови', 20, 'r-1'), (2, 1, '2', 'Закрой за мной дверь', 20, 'r-2'), (3, 1, '3', 'Война', 20, 'r-3');
INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) VALUES
  (1, 'Кино - Группа крови', 7, '$DATA/music/1.mp3'), (2, 'Кино - Закрой за мной дверь', 7, '$DATA/music/2.mp3'),
  (3, 'Кино - Война', 7, '$DATA/music/3.mp3');
INSERT INTO Bio (id_artist, bio, lang) VALUES (1, 'Советская рок-группа, образованная в 1981 году в Ленинграде.', 'eng');
SQL
# Every web service on a closed port: the web blocks fail as they would offline.
: > "$DATA/endpoints"
for n in musicbrainz lastfm lastfm-web bandsintown amazon ozon vk-api vk-oauth vk-web microsoft-login onedrive google-oauth \
  google-token google-drive dropbox-api dropbox-content dropbox-web youtube youtube-web soundcloud soundcloud-web \
  coverartarchive billboard google-maps google-maps-web qr backend facebook twitter; do
  echo "$n=http://127.0.0.1:9" >> "$DATA/endpoints"
done
export TUNELARK_DATA_DIR=$DATA/ TUNELARK_ENDPOINTS=$DATA/endpoints TUNELARK_NONINTERACTIVE=1
"$BUILD/bin/tunelark" & PID=$!
for _ in $(seq 100); do WIN=$(xdotool search --name "Tunelark v" 2>/dev/null | head -1 || true); [ -n "$WIN" ] && break; sleep 0.2; done
xdotool windowsize "$WIN" "${SIZE%x*}" "${SIZE#*x}"; xdotool windowmove "$WIN" 0 0; sleep 1
shot() { sleep "${2:-1.5}"; "$BUILD/tests/grab_screen" "$OUT/program-$1-$SIZE.png"; }
click() { xdotool mousemove "$1" "$2" click 1; }
shot start
# The section buttons stand in the middle of the bar: "Мои артисты" is the second.
case "$SIZE" in 1920x*) click 695 19 ;; *) click 219 19 ;; esac
shot my-artists
click 60 100; shot artist-card 3    # the first tile, "Кино"
click 355 155; shot album-view 2    # its album, beside the biography
click 540 150; shot playing 4       # the first track of the album
if grep -q "FormCreate error" "$DATA/Tunelark.log"; then cat "$DATA/Tunelark.log"; exit 1; fi
echo "screenshots in $OUT"
