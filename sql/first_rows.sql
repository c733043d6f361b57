-- Rows a new database starts with.

-- Schema version; the program refuses a database below 4 and never writes it.
INSERT INTO `keyvalue_rec` (`key_name`, `value`) VALUES ('db_version', '4');

-- The instructor password. Default password: "vez" (change it in the settings after the first
-- log-in). Stored as an Argon2id hash string, never in the clear.
INSERT INTO `password_rec` (`password`) VALUES
  ('$argon2id$v=19$m=65536,t=2,p=1$EDqoi8GHhhD0iQe99Znbbg$/Dz0njnT1RZXTBjn6tO+++3Si6exUGJJpqRTxCWH/9U');
