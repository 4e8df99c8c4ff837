#!/bin/bash
# The real program as a user meets it, under Xvfb with xdotool: each section, an artist card and its
# history (the held "Исполнитель"), the search, the left menu and its about panel, the settings window,
# a song and a video handed over as the file manager would, the player's panel, full screen and back.
# Screenshots of every state go to <build>/tests/views/artefacts/program-<state>-<W>x<H>.png.
#
# Nothing is clicked at a fixed spot: every position comes from the window's size and the layout rules
# of the program (header 50 px with menu and search, navigation bar 40 px with the section switch
# centred, the tile rule of "Мои артисты", the player's control and panel rules), the same rules the
# widgets' own tests hold them to.
#
# Run by hand: xvfb-run -a -s "-screen 0 1920x1080x24" tests/views/click-through.sh [build folder] [WxH ...]
# (the sizes default to 970x700 and 1920x1080; the screen must be at least as large).
set -euo pipefail
BUILD=$(realpath "${1:-build}")
shift || true
SIZES=${*:-970x700 1920x1080}
OUT=$BUILD/tests/views/artefacts
FIX=$(realpath "$(dirname "$0")/../fixtures")
mkdir -p "$OUT"
TMP=$(mktemp -d)
PID=
WEBPID=
trap 'kill $PID $WEBPID 2>/dev/null || true; rm -rf "$TMP"' EXIT

# ---- media and the web services, made once
mkdir -p "$TMP/media"
for i in 1 2 3; do
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=$((330 + 110 * i)):duration=120" -metadata title="Песня $i" \
    -metadata artist="Кино" "$TMP/media/$i.mp3"
done
ffmpeg -loglevel error -f lavfi -i "testsrc2=s=480x270:d=60:r=10" -f lavfi -i "sine=frequency=330:duration=60" \
  -c:v mpeg4 -c:a libvorbis -shortest -metadata title="Видео" "$TMP/media/video.mkv"
ffmpeg -loglevel error -f lavfi -i "color=c=0x3a6ea5:s=400x300" -frames:v 1 "$TMP/media/artist.jpg"
ffmpeg -loglevel error -f lavfi -i "color=c=0xa53a6e:s=300x300" -frames:v 1 "$TMP/media/album.jpg"
# MusicBrainz's searches, YouTube's and a Billboard chart answer with captured replies from a static
# loopback server; every other web service is on a closed port, as offline.
WEB=$TMP/web
mkdir -p "$WEB/ws/2/artist" "$WEB/ws/2/release-group" "$WEB/youtube/v3" "$WEB/rss/charts"
cp "$FIX/musicbrainz/search-artist-kasabian.xml" "$WEB/ws/2/artist/index.html"
cp "$FIX/musicbrainz/search-release-group-kasabian-empire.xml" "$WEB/ws/2/release-group/index.html"
cp "$FIX/youtube/search.list-keywords-videos.json" "$WEB/youtube/v3/search"
{ echo '<?xml version="1.0"?><rss><channel>'
  for i in $(seq 1 24); do echo "<item><chart_item_title>Album $i</chart_item_title><artist>Artist $i</artist><rank_this_week>$i</rank_this_week><rank_last_week>$((i+1))</rank_last_week></item>"; done
  echo '</channel></rss>'; } > "$WEB/rss/charts/billboard-200"
WEBPORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$WEBPORT" --bind 127.0.0.1 --directory "$WEB" >/dev/null 2>&1 & WEBPID=$!
: > "$TMP/endpoints"
for n in lastfm lastfm-web bandsintown amazon ozon vk-api vk-oauth vk-web microsoft-login onedrive google-oauth \
  google-token google-drive dropbox-api dropbox-content dropbox-web youtube-web soundcloud soundcloud-web \
  coverartarchive google-maps google-maps-web qr backend facebook twitter; do
  echo "$n=http://127.0.0.1:9" >> "$TMP/endpoints"
done
for n in musicbrainz youtube billboard; do echo "$n=http://127.0.0.1:$WEBPORT" >> "$TMP/endpoints"; done

# ---- a small library in a fresh data folder
library() {
  local data=$1
  mkdir -p "$data/image/artist" "$data/image/album"
  cp "$BUILD/bin/Resources/db_blank" "$data/data"
  cp "$TMP/media/artist.jpg" "$data/image/artist/1.jpg"
  cp "$TMP/media/album.jpg" "$data/image/album/1.jpg"
  sqlite3 "$data/data" <<SQL
INSERT INTO Artist (id, name, mbid) VALUES (1, 'Aquarium', '8b5e4c2a-0000-4000-8000-000000000001'),
  (2, 'Mumiy Troll', '8b5e4c2a-0000-4000-8000-000000000002'), (3, 'Splean', '8b5e4c2a-0000-4000-8000-000000000003'),
  (4, 'Кино', '8b5e4c2a-0000-4000-8000-000000000004');
INSERT INTO Album (id, id_artist, title, date, id_type, mbid_group, id_album_release_active, sync_date)
  VALUES (1, 4, 'Группа крови', '1988', 1, 'g-1', 1, '2026-01-10');
INSERT INTO AlbumRelease (id, id_album, title, date, discid) VALUES (1, 1, 'Группа крови', '1988-01-05', '');
INSERT INTO Track (id, id_album_release, number, title, time, recording_mbid) VALUES
  (1, 1, '1', 'Группа крови', 120, 'r-1'), (2, 1, '2', 'Закрой за мной дверь', 120, 'r-2'), (3, 1, '3', 'Война', 120, 'r-3');
INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) VALUES
  (1, 'Кино - Группа крови', 7, '$TMP/media/1.mp3'), (2, 'Кино - Закрой за мной дверь', 7, '$TMP/media/2.mp3'),
  (3, 'Кино - Война', 7, '$TMP/media/3.mp3');
INSERT INTO Bio (id_artist, bio, lang) VALUES (1, 'Советская и российская рок-группа, основанная в 1972 году в Ленинграде.', 'eng');
INSERT INTO Radio (id_type, name, stream) VALUES (1, 'Кино', NULL), (1, 'Splean', NULL);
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
  [ -n "$WIN" ] || { echo "the window did not show"; grep -v "XDG\|ALSA" $TMP/err-$SIZE.txt | tail -20; exit 1; }
  xdotool windowsize "$WIN" "$W" "$H"; xdotool windowmove "$WIN" 0 0; sleep 1.5

  # ---- the layout's rules, for this size
  BAR=70                                    # the navigation bar's middle (header 50 + bar 40)
  section() { echo $(( (W - 4 * 124) / 2 + 124 * $1 + 62 )); }
  AREA=$((H - 90))                          # "Мои артисты": rows of at least 4, tiles fill columns
  ROWS=$(( (AREA - 20) / 132 )); [ "$ROWS" -lt 4 ] && ROWS=4
  TILE=$(( ( (AREA - 20 - 2 * ROWS + 2) * 2 + ROWS ) / (2 * ROWS) ))
  TILE_X=$((10 + TILE / 2)); TILE_Y=$((90 + 10 + TILE / 2))
  CW=$((W - 100))                           # the player's control, right of menu and search
  MID=$((CW - 442)); [ "$MID" -lt 370 ] && MID=370; [ "$MID" -gt 550 ] && MID=550
  MIDL=$(( (CW - MID) / 2 )); [ "$MIDL" -lt 160 ] && MIDL=160
  QUEUE_X=$((100 + MIDL + MID - 14)); QUEUE_Y=14
  PW=$(( (W * 38 + 50) / 100 )); [ "$PW" -lt 370 ] && PW=370; [ "$PW" -gt 470 ] && PW=470
  PX=$(( (W - PW) / 2 ))                    # the panel: centred under the header
  GAP=$(( (PW - 120) * 100 / 6 ))           # its five menu icons, spread evenly (hundredths)
  VIDEO_X=$(( PX + (GAP + 3 * (GAP + 2400) + 50) / 100 + 12 )); VIDEO_Y=70
  PIC=$(( (PW * 5625 + 5000) / 10000 ))
  FULL_X=$((PX + PW - 17)); FULL_Y=$((50 + 40 + PIC + 13))
  SEARCH_TILE_X=$((W - 350 + 10 + 75))      # the search panel's first artist tile
  entry() { echo $((50 + 8 + 44 * $1 + 22)); }  # the left menu's entries

  click() { xdotool mousemove "$1" "$2" click 1; }
  key() { xdotool key --clearmodifiers "$@"; }
  # The content under the bars: what a step changes. Waits follow the screen, not the clock: an action
  # is done when the content changed and then held still for half a second (or after 15 s).
  content() { "$BUILD/tests/grab_screen" "$1" 0 90 "$W" "$((H - 90))"; }
  settle() {
    content "$TMP/a.png"
    for _ in $(seq 30); do sleep 0.5; content "$TMP/b.png"; cmp -s "$TMP/a.png" "$TMP/b.png" && return; mv "$TMP/b.png" "$TMP/a.png"; done
  }
  step() {
    content "$TMP/before.png"; "$@"
    for _ in $(seq 50); do sleep 0.2; content "$TMP/now.png"; cmp -s "$TMP/before.png" "$TMP/now.png" || break; done
    settle
  }
  shot() { sleep "${2:-0.3}"; "$BUILD/tests/grab_screen" "$OUT/program-$1-$SIZE.png" 0 0 "$W" "$H"; }

  settle; shot news
  step click "$(section 1)" $BAR; shot my-artists
  step click "$(section 2)" $BAR; shot radio
  step click "$(section 3)" $BAR; shot popular
  step click "$(section 1)" $BAR
  step click $TILE_X $TILE_Y; shot artist-card          # the first tile: Aquarium
  # Two artists found by the search on top of it ("l" finds two of the library after MusicBrainz's one,
  # two tiles a row): the history under "Исполнитель" then holds two names.
  step key ctrl+f
  xdotool type --delay 50 "l"; step key Return; shot search-results
  step click $((SEARCH_TILE_X + 160)) 190               # the second tile: Mumiy Troll
  step key ctrl+f
  step click $SEARCH_TILE_X 350                         # the third, under the first: Splean
  shot artist-card-third
  xdotool mousemove 100 $BAR mousedown 1; sleep 1.5; shot artist-history
  xdotool mouseup 1; key Escape; sleep 0.5
  step click 26 $BAR; shot home                         # home: the sections again
  # The left menu, its about panel, the settings window.
  step click 25 25; shot menu
  step click 125 "$(entry 2)"; shot about
  step click 25 72
  click 125 "$(entry 4)"; sleep 1.5
  "$BUILD/tests/grab_screen" "$OUT/program-settings-$SIZE.png" 0 0 480 200
  SETTINGS=$(xdotool search --name "^Настройки$" | head -1)
  xdotool windowfocus "$SETTINGS"; key Escape; sleep 0.5
  # A song handed over as the file manager does (a second start), the panel, then a video in full screen.
  "$BUILD/bin/tunelark" "$TMP/media/1.mp3"; sleep 3; shot playing
  step click $QUEUE_X $QUEUE_Y; shot player-panel
  "$BUILD/bin/tunelark" "$TMP/media/video.mkv"; sleep 3
  click $VIDEO_X $VIDEO_Y; sleep 2
  click $FULL_X $FULL_Y; sleep 2
  xdotool mousemove 300 300 sleep 0.3 mousemove 320 320
  "$BUILD/tests/grab_screen" "$OUT/program-fullscreen-$SIZE.png"
  key Escape; sleep 2; shot back-from-fullscreen

  kill $PID; wait $PID 2>/dev/null || true; PID=
  if grep -q "FormCreate error" "$DATA/Tunelark.log"; then cat "$DATA/Tunelark.log"; exit 1; fi
done
echo "screenshots in $OUT"
