-- Brings a database made by an older version, or restored from an archive, to what schema.sql
-- makes. The server controller runs it at every start; each statement does nothing where its
-- work is done already. The program adds the same indexes itself (data/SchemaUpkeep.cpp).

-- A question's items in their order, and the Flash check, which reads no item. Built while the
-- table stays readable and writable (about half a minute for 500,000 items of 3 GB).
ALTER TABLE file_data ADD INDEX IF NOT EXISTS file_data_item (info_id, parent_id),
  ADD INDEX IF NOT EXISTS file_data_flash (info_id, is_flash), ALGORITHM=INPLACE, LOCK=NONE;
