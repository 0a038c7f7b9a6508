-- The reference database. It is replaced by the shipped file once per
-- application version, so it holds nothing the user made.
CREATE TABLE app_citys (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  abbr TEXT NOT NULL,
  pinyin TEXT NOT NULL,
  chepai TEXT,
  -- The centre of the city's area, GCJ-02 degrees (the datum positions are stored in).
  center_lng REAL NOT NULL,
  center_lat REAL NOT NULL
);
CREATE INDEX app_citys_pinyin ON app_citys(pinyin);

CREATE TABLE app_sfz_areacodes (
  sfz_pre6 TEXT PRIMARY KEY,
  areaname TEXT NOT NULL
) WITHOUT ROWID;

-- Recorded like the main database's, so an intact file is kept between starts
-- of the same application version.
CREATE TABLE app_versions (
  version INTEGER NOT NULL
);
INSERT INTO app_versions(version) VALUES (1);
