-- A message whose prompt or screen waits while the alarm screen or its sheet is
-- open is kept here until it is shown to its person: the server was told of it
-- on arrival, so an app end meanwhile must not lose it. "message" holds its row
-- form (the columns of app_messages) as JSON; "opens": it opens at once.
CREATE TABLE app_alarm_held_messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  message_user_id TEXT NOT NULL DEFAULT '',
  message TEXT NOT NULL DEFAULT '',
  opens INTEGER DEFAULT 0
);
CREATE INDEX app_alarm_held_messages_user ON app_alarm_held_messages(message_user_id, id);
