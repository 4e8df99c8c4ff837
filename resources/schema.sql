-- The empty library at schema revision 6 (Resources/db_blank is generated from this file).
-- Deleting an artist deletes its albums, releases, tracks, track sources, concerts, events and biographies;
-- playlist rows keep their own title, artist and source with id_track set to NULL.
-- The program also creates these indexes in a library that lacks them (src/storage/LibraryIndexes.cpp,
-- compared with this file by the storage tests).
-- Indexes use SQLite's own functions and collations only, so that every SQLite tool can check and
-- rebuild them; the case-insensitive look-ups go through the folded names the program stores beside
-- the names (NULL: not folded yet, filled in when the program connects).

CREATE TABLE Settings (
  key TEXT NOT NULL UNIQUE,
  value);

CREATE TABLE Artist (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT,
  mbid TEXT,
  date_added TEXT,
  name_folded TEXT,
  -- 1: imported by its tags and waiting for its identification; 2: identified and its files wait for its discography.
  awaiting_mbid INTEGER NOT NULL DEFAULT 0);
CREATE INDEX Artist_mbid ON Artist (mbid);
CREATE INDEX Artist_name ON Artist (name);
CREATE INDEX Artist_name_nocase ON Artist (name COLLATE NOCASE);
CREATE INDEX Artist_name_folded ON Artist (name_folded);
CREATE INDEX Artist_awaiting_mbid ON Artist (awaiting_mbid);

CREATE TABLE Album (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_artist INTEGER REFERENCES Artist (id) ON DELETE CASCADE ON UPDATE CASCADE,
  title TEXT,
  date TEXT,
  id_type INTEGER,
  mbid_group TEXT,
  sync_date TEXT,
  id_album_release_active INTEGER);
CREATE INDEX Album_artist_group ON Album (id_artist, mbid_group);
CREATE INDEX Album_sync_date ON Album (sync_date);

CREATE TABLE AlbumRelease (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_album INTEGER REFERENCES Album (id) ON DELETE CASCADE ON UPDATE CASCADE,
  title TEXT,
  date TEXT,
  discid TEXT,
  mbid TEXT);
CREATE INDEX AlbumRelease_album ON AlbumRelease (id_album);

CREATE TABLE Track (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_album_release INTEGER REFERENCES AlbumRelease (id) ON DELETE CASCADE ON UPDATE CASCADE,
  number TEXT,
  title TEXT,
  time INTEGER,
  recording_mbid TEXT,
  title_folded TEXT);
CREATE INDEX Track_album_release ON Track (id_album_release);
CREATE INDEX Track_recording_mbid ON Track (recording_mbid);
CREATE INDEX Track_title_folded ON Track (title_folded);

CREATE TABLE TrackSources (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_track INTEGER REFERENCES Track (id) ON DELETE CASCADE ON UPDATE CASCADE,
  source_name TEXT NOT NULL,
  id_source_from INTEGER NOT NULL,
  stream TEXT NOT NULL,
  stream_browse TEXT);
CREATE INDEX TrackSources_stream ON TrackSources (stream);
CREATE INDEX TrackSources_track ON TrackSources (id_track);

CREATE TABLE Playlist (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  id_type INTEGER);

CREATE TABLE PlaylistTrack (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_playlist INTEGER REFERENCES Playlist (id) ON UPDATE CASCADE ON DELETE CASCADE,
  id_track INTEGER REFERENCES Track (id) ON DELETE SET NULL ON UPDATE CASCADE,
  mbid_track TEXT,
  title TEXT,
  artist TEXT,
  time INTEGER,
  source_name TEXT,
  id_source_from INTEGER,
  stream TEXT,
  "order" INTEGER);
CREATE INDEX PlaylistTrack_playlist ON PlaylistTrack (id_playlist);
CREATE INDEX PlaylistTrack_track ON PlaylistTrack (id_track);

CREATE TABLE Download (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_type INTEGER,
  value TEXT,
  -- A failed item waits until then (UTC "yyyy-MM-ddTHH:mm:ss"); failures makes the pause grow.
  retry_at TEXT,
  failures INTEGER NOT NULL DEFAULT 0);
CREATE INDEX Download_value_type ON Download (value, id_type);

CREATE TABLE LastEvent (
  id_artist INTEGER REFERENCES Artist (id) ON DELETE CASCADE ON UPDATE CASCADE,
  id_event INTEGER,
  "update" TEXT);
CREATE INDEX LastEvent_artist_event ON LastEvent (id_artist, id_event);

CREATE TABLE Concert (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_artist INTEGER REFERENCES Artist (ID) ON UPDATE CASCADE ON DELETE CASCADE,
  id_concert INTEGER,
  title TEXT,
  location TEXT,
  date TEXT,
  region_lat REAL,
  region_lng REAL,
  ticket_url TEXT,
  sync_date DATE);
CREATE INDEX Concert_artist_event ON Concert (id_artist, id_concert);

-- Bio.source: where the text comes from, as shown under it ("Last.fm", "Википедия"; NULL: Last.fm, whose
-- text is HTML); Bio.url: its page.
CREATE TABLE Bio (
  id_artist INTEGER REFERENCES Artist (id) ON DELETE CASCADE ON UPDATE CASCADE,
  bio TEXT,
  lang TEXT,
  source TEXT,
  url TEXT);
CREATE INDEX Bio_artist ON Bio (id_artist);

-- What the open web services answered about an artist (library or not), so that each is asked once:
-- artist_key is the MusicBrainz id, or "name:" and the folded name when there is none. In each group
-- a NULL time means "not asked yet"; an empty value with a time means "asked, nothing found" (asked
-- again after a while). Pictures known to be a service's placeholder count as nothing found.
CREATE TABLE ArtistWebInfo (
  artist_key TEXT NOT NULL UNIQUE,
  wikidata TEXT,
  wikidata_image TEXT,
  wikidata_ruwiki TEXT,
  wikidata_enwiki TEXT,
  wikidata_at TEXT,
  picture_url TEXT,
  picture_source TEXT,
  picture_digest TEXT,
  picture_at TEXT,
  bio TEXT,
  bio_source TEXT,
  bio_url TEXT,
  bio_lang TEXT,
  bio_at TEXT);
CREATE INDEX ArtistWebInfo_picture_digest ON ArtistWebInfo (picture_digest);

-- Content digests (SHA-1) of pictures that services serve for artists they have no picture of.
CREATE TABLE PicturePlaceholder (
  digest TEXT NOT NULL UNIQUE);

CREATE TABLE Radio (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_type INTEGER NOT NULL,
  name TEXT NOT NULL UNIQUE,
  stream TEXT);

INSERT INTO Playlist (name, id_type) VALUES ('Favorite', 1);
INSERT INTO Settings (key, value) VALUES ('DB_REV', '6');
