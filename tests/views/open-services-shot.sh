#!/bin/bash
# The real program with every key empty and the open services (MusicBrainz's url relations, Wikidata,
# Commons, Wikipedia, Deezer) served by a static loopback server from the captured replies: the
# download queue fetches the artists' photos at start, "Мои артисты" shows them, an artist card shows
# its Wikipedia biography with the source under it. A Deezer artist whose picture is the empty-id
# silhouette keeps the blank tile. Screenshots go to <build>/tests/views/artefacts/open-*-<W>x<H>.png.
#
# The pictures themselves are drawn here (no photo is among the captures); the replies are the captures,
# with only Deezer's picture host pointed at the loopback server. The Beatles' url relations are one
# written line (no capture has them); their biography is the one captured summary (Douglas Adams's).
#
# Run by hand: xvfb-run -a -s "-screen 0 1920x1080x24" tests/views/open-services-shot.sh [build folder] [WxH ...]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
shift || true
SIZES=${*:-1920x1080 970x700}
OUT=$BUILD/tests/views/artefacts
FIX=$(realpath "$(dirname "$0")/../fixtures")
mkdir -p "$OUT"
TMP=$(mktemp -d)
PID=
WEBPID=
trap 'kill $PID $WEBPID 2>/dev/null || true; rm -rf "$TMP"' EXIT

BEATLES=b10bbbfc-cf9e-42e0-be17-e2c3e1d2600d
NIRVANA=5b11f4ce-a62d-471e-81fc-a69a8278c7da
DAFT=056e4f3e-d505-4dad-8ec1-d04f521cbb56

WEBPORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
BASE=http://127.0.0.1:$WEBPORT
WEB=$TMP/web
mkdir -p "$WEB/ws/2/artist" "$WEB/wiki/Special:EntityData" "$WEB/wiki/Special:FilePath" "$WEB/api/rest_v1/page/summary" \
  "$WEB/search" "$WEB/images/artist/f2bc007e9133c946ac3c3907ddc5d2ea"
echo '{"id":"'$BEATLES'","relations":[{"type":"wikidata","ended":false,"url":{"resource":"https://www.wikidata.org/wiki/Q1299"}}]}' \
  > "$WEB/ws/2/artist/$BEATLES"
cp "$FIX/musicbrainz/artist-5b11f4ce-nirvana-url-rels.json" "$WEB/ws/2/artist/$NIRVANA"
echo '{"id":"'$DAFT'","relations":[]}' > "$WEB/ws/2/artist/$DAFT"
cp "$FIX/wikidata/entitydata-Q1299-the-beatles-P18-enwiki-ruwiki.json" "$WEB/wiki/Special:EntityData/Q1299.json"
# Q11649 (Nirvana) is not among the captures: a 404, so MusicBrainz's own Commons photo is taken.
cp "$FIX/wikipedia/en-rest-v1-page-summary-douglas-adams-2017.json" "$WEB/api/rest_v1/page/summary/The_Beatles"
sed "s#https:\\\\/\\\\/e-cdns-images.dzcdn.net#http:\\\\/\\\\/127.0.0.1:$WEBPORT#g" "$FIX/deezer/search-artist-daft-punk.json" \
  > "$WEB/search/artist"
# Stand-ins for the photos: a picture each, clearly not the blank tile.
ffmpeg -loglevel error -f lavfi -i "testsrc2=s=500x375" -frames:v 1 "$WEB/wiki/Special:FilePath/The_Fabs.JPG"
ffmpeg -loglevel error -f lavfi -i "mandelbrot=s=500x400" -frames:v 1 -f image2 -c:v mjpeg \
  "$WEB/wiki/Special:FilePath/Nirvana_around_1992.jpg"
ffmpeg -loglevel error -f lavfi -i "smptehdbars=s=500x500" -frames:v 1 \
  "$WEB/images/artist/f2bc007e9133c946ac3c3907ddc5d2ea/500x500-000000-80-0-0.jpg"
python3 -m http.server "$WEBPORT" --bind 127.0.0.1 --directory "$WEB" >"$TMP/web.log" 2>&1 & WEBPID=$!

: > "$TMP/endpoints"
for n in lastfm lastfm-web bandsintown amazon ozon vk-api vk-oauth vk-web microsoft-login onedrive google-oauth \
  google-token google-drive dropbox-api dropbox-content dropbox-web youtube youtube-web soundcloud soundcloud-web \
  coverartarchive billboard google-maps google-maps-web qr backend facebook twitter listenbrainz radio-browser; do
  echo "$n=http://127.0.0.1:9" >> "$TMP/endpoints"
done
for n in musicbrainz wikidata commons wikipedia-ru wikipedia-en deezer; do echo "$n=$BASE" >> "$TMP/endpoints"; done

library() {
  local data=$1
  mkdir -p "$data/image/artist" "$data/image/album"
  cp "$BUILD/bin/Resources/db_blank" "$data/data"
  sqlite3 "$data/data" <<SQL
INSERT INTO Artist (id, name, mbid) VALUES (1, 'The Beatles', '$BEATLES'), (2, 'Nirvana', '$NIRVANA'),
  (3, 'Daft Punk', '$DAFT'), (4, 'Made famous by Daft Punk', '');
INSERT INTO Download (id_type, value) VALUES (0, '1'), (0, '2'), (0, '3'), (0, '4');
SQL
}

for SIZE in $SIZES; do
  W=${SIZE%x*}
  H=${SIZE#*x}
  DATA=$TMP/data-$SIZE
  library "$DATA"
  export TUNELARK_DATA_DIR=$DATA/ TUNELARK_ENDPOINTS=$TMP/endpoints TUNELARK_NONINTERACTIVE=1
  "$BUILD/bin/tunelark" 2>$TMP/err-$SIZE.txt & PID=$!
  WIN=
  for _ in $(seq 100); do WIN=$(xdotool search --name "Tunelark v" 2>/dev/null | head -1 || true); [ -n "$WIN" ] && break; sleep 0.2; done
  [ -n "$WIN" ] || { echo "the window did not show"; tail -20 $TMP/err-$SIZE.txt; exit 1; }
  xdotool windowsize "$WIN" "$W" "$H"; xdotool windowmove "$WIN" 0 0; sleep 1.5
  # The queue's four picture items (MusicBrainz keeps 1.5 s between its requests).
  for _ in $(seq 60); do [ "$(sqlite3 "$DATA/data" 'SELECT count(*) FROM Download')" = 0 ] && break; sleep 0.5; done

  BAR=70
  section() { echo $(( (W - 4 * 124) / 2 + 124 * $1 + 62 )); }
  AREA=$((H - 90))
  ROWS=$(( (AREA - 20) / 132 )); [ "$ROWS" -lt 4 ] && ROWS=4
  TILE=$(( ( (AREA - 20 - 2 * ROWS + 2) * 2 + ROWS ) / (2 * ROWS) ))
  click() { xdotool mousemove "$1" "$2" click 1; }
  shot() { sleep "${2:-0.3}"; "$BUILD/tests/grab_screen" "$OUT/open-$1-$SIZE.png" 0 0 "$W" "$H"; }

  click "$(section 1)" $BAR; sleep 2; shot my-artists
  # The tiles are ordered by name: Daft Punk, Made famous by Daft Punk, Nirvana, The Beatles (the fourth).
  click $((10 + TILE / 2)) $((90 + 10 + 3 * (TILE + 2) + TILE / 2)); sleep 4; shot artist-card

  # The settings window's page of keys: every field empty, the build's keys (none here) in force.
  xdotool key --clearmodifiers Escape; sleep 0.5
  click 25 25; sleep 1; click 125 $((50 + 8 + 44 * 4 + 22)); sleep 1.5
  SETTINGS=$(xdotool search --name "^Настройки$" | head -1)
  if [ -n "$SETTINGS" ]; then
    xdotool windowmove "$SETTINGS" 0 0; xdotool windowfocus "$SETTINGS"; sleep 0.5
    xdotool key --clearmodifiers ctrl+Tab; sleep 0.8
    "$BUILD/tests/grab_screen" "$OUT/open-settings-keys-$SIZE.png" 0 0 580 640
    xdotool key --clearmodifiers Escape; sleep 0.5
  fi

  kill $PID; wait $PID 2>/dev/null || true; PID=
  sqlite3 "$DATA/data" "SELECT artist_key, wikidata, picture_source, picture_url = '' FROM ArtistWebInfo" > "$OUT/open-cache-$SIZE.txt"
  cp "$DATA/Tunelark.log" "$OUT/open-log-$SIZE.txt"
done
echo "screenshots in $OUT"
