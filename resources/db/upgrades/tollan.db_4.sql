-- A server message is one person's: two people may be given the same msg_id,
-- and each keeps their own row. Rows kept before are unique by msg_id alone,
-- so they are unique by person and msg_id as well.
DROP INDEX IF EXISTS app_messages_msg_id;
CREATE UNIQUE INDEX app_messages_user_msg_id ON app_messages(message_user_id, msg_id) WHERE msg_id > 0;
