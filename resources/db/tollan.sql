-- The main database as shipped. Later changes come as upgrade scripts named
-- "tollan.db_<version>.sql", each recording its own version in app_versions.
PRAGMA user_version = 1;

CREATE TABLE app_versions (
  version INTEGER NOT NULL
);
INSERT INTO app_versions(version) VALUES (1);

CREATE TABLE app_messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  msg_id INTEGER DEFAULT 0,
  msg_type INTEGER DEFAULT 0,
  move_id INTEGER DEFAULT 0,
  event_id INTEGER DEFAULT 0,
  lat INTEGER DEFAULT 0,
  lng INTEGER DEFAULT 0,
  time INTEGER DEFAULT 0,
  is_read INTEGER DEFAULT 0,
  is_feedback INTEGER DEFAULT 0,
  observer_user_id INTEGER DEFAULT 0,
  target_user_id INTEGER DEFAULT 0,
  content TEXT DEFAULT '',
  category INTEGER DEFAULT 2,
  sid TEXT DEFAULT '',
  status INTEGER DEFAULT 0,
  message_user_id TEXT DEFAULT ''
);
-- A server message is stored once, however often it arrives (pulled, then
-- pushed); local reminders carry msg_id 0 and may repeat.
CREATE UNIQUE INDEX app_messages_msg_id ON app_messages(msg_id) WHERE msg_id > 0;
CREATE INDEX app_messages_user_category ON app_messages(message_user_id, category, is_read);
CREATE INDEX app_messages_feedback ON app_messages(is_feedback);

CREATE TABLE app_identity_result (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sid TEXT DEFAULT '',
  name TEXT DEFAULT '',
  id_number TEXT DEFAULT '',
  status INTEGER DEFAULT 0
);
CREATE INDEX app_identity_result_sid ON app_identity_result(sid);

CREATE TABLE app_history_locs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  lng REAL DEFAULT 0,
  lat REAL DEFAULT 0,
  alt INTEGER DEFAULT 0,
  time REAL DEFAULT 0,
  leave_time INTEGER DEFAULT 0,
  ele INTEGER DEFAULT 0,
  degree INTEGER DEFAULT 0,
  loc_name TEXT DEFAULT '',
  city_name TEXT DEFAULT '',
  address TEXT DEFAULT ''
);

CREATE TABLE app_track_access_time (
  move_id INTEGER PRIMARY KEY,
  time INTEGER DEFAULT 0
);
