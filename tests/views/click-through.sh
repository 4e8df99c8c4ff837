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
# MusicBrainz's searches, YouTube's and a Billboard chart answer with captured replies from a static
# loopback server; every other web service is on a closed port, as offline.
FIX=$(dirname "$0")/../fixtures
WEB=$DATA/web
mkdir -p "$WEB/ws/2/artist" "$WEB/ws/2/release-group" "$WEB/youtube/v3" "$WEB/rss/charts"
cp "$FIX/musicbrainz/search-artist-kasabian.xml" "$WEB/ws/2/artist/index.html"
cp "$FIX/musicbrainz/search-release-group-kasabian-empire.xml" "$WEB/ws/2/release-group/index.html"
cp "$FIX/youtube/search.list-keywords-videos.json" "$WEB/youtube/v3/search"
{ echo '<?xml version="1.0"?><rss><channel>'
  for i in $(seq 1 24); do echo "<item><chart_item_title>Album $i</chart_item_title><artist>Artist $i</artist><rank_this_week>$i</rank_this_week><rank_last_week>$((i+1))</rank_last_week></item>"; done
  echo '</channel></rss>'; } > "$WEB/rss/charts/billboard-200"
WEBPORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$WEBPORT" --bind 127.0.0.1 --directory "$WEB" >/dev/null 2>&1 & WEBPID=$!
trap 'kill $PID $WEBPID 2>/dev/null || true; rm -rf "$DATA"' EXIT
: > "$DATA/endpoints"
for n in lastfm lastfm-web bandsintown amazon ozon vk-api vk-oauth vk-web microsoft-login onedrive google-oauth \
  google-token google-drive dropbox-api dropbox-content dropbox-web youtube-web soundcloud soundcloud-web \
  coverartarchive google-maps google-maps-web qr backend facebook twitter; do
  echo "$n=http://127.0.0.1:9" >> "$DATA/endpoints"
done
for n in musicbrainz youtube billboard; do echo "$n=http://127.0.0.1:$WEBPORT" >> "$DATA/endpoints"; done
export TUNELARK_DATA_DIR=$DATA/ TUNELARK_ENDPOINTS=$DATA/endpoints TUNELARK_NONINTERACTIVE=1
"$BUILD/bin/tunelark" & PID=$!
for _ in $(seq 100); do WIN=$(xdotool search --name "Tunelark v" 2>/dev/null | head -1 || true); [ -n "$WIN" ] && break; sleep 0.2; done
xdotool windowsize "$WIN" "${SIZE%x*}" "${SIZE#*x}"; xdotool windowmove "$WIN" 0 0; sleep 1
shot() { sleep "${2:-1.5}"; "$BUILD/tests/grab_screen" "$OUT/program-$1-$SIZE.png"; }
click() { xdotool mousemove "$1" "$2" click 1; }
shot start
# The section buttons stand in the middle of the bar: "Мои артисты" is the second.
case "$SIZE" in 1920x*) click 780 19 ;; *) click 262 19 ;; esac
shot my-artists
click 60 100; shot artist-card 3    # the first tile, "Кино"
click 355 155; shot album-view 2    # its album, beside the biography
click 540 150; shot playing 4       # the first track of the album
xdotool key --clearmodifiers space >/dev/null 2>&1 || true
click 106 19; shot home 1           # home: the sections again
# Search: the panel slides in, an artist of the results opens its card.
click 46 19; sleep 1
xdotool type --delay 20 "Kasabian"; xdotool key Return; shot search-results 3
# The panel stands at the right edge of the sections (left of the player): its first artist tile.
case "$SIZE" in 1920x*) click 1302 150 ;; *) click 352 150 ;; esac
shot search-artist-card 3
click 106 19; sleep 1
# Popular: the album chart loaded at start; a chart album opens its view.
case "$SIZE" in 1920x*) click 960 19 ;; *) click 443 19 ;; esac
shot popular 2
click 75 157; shot popular-album 3
if grep -q "FormCreate error" "$DATA/Tunelark.log"; then cat "$DATA/Tunelark.log"; exit 1; fi
echo "screenshots in $OUT"
