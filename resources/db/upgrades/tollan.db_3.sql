-- A destination chosen for a trip belongs to the person who chose it, and only
-- they see it offered again or clear it. Places kept before had no owner: they
-- stay NULL here, are read by nobody and are dropped at the next sign-in.
ALTER TABLE app_history_locs ADD COLUMN user_id TEXT;
CREATE INDEX app_history_locs_user_time ON app_history_locs(user_id, time);
