-- An identity-check record belongs to the person who applied for the check,
-- and only they read it back. Records kept before had no owner: they stay NULL
-- here, are read by nobody and are dropped at the next sign-in.
ALTER TABLE app_identity_result ADD COLUMN user_id TEXT;
DROP INDEX IF EXISTS app_identity_result_sid;
CREATE INDEX app_identity_result_user_sid ON app_identity_result(user_id, sid);
