-- Tables of the training database. Columns stand in the order of the row structures in
-- data/Rows.h, so that a plain "SELECT *" lines up with them. Every column has a default:
-- inserts name only the columns of their structure and the server runs in strict mode.
-- Table names are lower case; the server folds names in statements (lower_case_table_names=1).

-- Settings store: text values under fixed key names, plus the per-day attempt counters.
CREATE TABLE `keyvalue_rec` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `key_name` VARCHAR(45) NOT NULL DEFAULT '',
  `value` VARCHAR(256) NULL DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `key_UNIQUE` (`key_name`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Students. A missing birth date is stored as the zero date.
CREATE TABLE `users` (
  `Birth_time` DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00',
  `Education` VARCHAR(255) NOT NULL DEFAULT '',
  `Name` VARCHAR(255) NOT NULL DEFAULT '',
  `Sex` TINYINT NOT NULL DEFAULT 0,
  `Cluster` VARCHAR(255) NOT NULL DEFAULT '',
  `Pupil_ID` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `Patronymic` VARCHAR(255) NOT NULL DEFAULT '',
  `kod_spec` INT UNSIGNED NOT NULL DEFAULT 0,
  `Surname` VARCHAR(255) NOT NULL DEFAULT '',
  `Inn` VARCHAR(20) NOT NULL DEFAULT '',
  `is_deleted` TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (`Pupil_ID`),
  KEY `users_kod_spec` (`kod_spec`),
  KEY `users_cluster` (`Cluster`),
  KEY `users_person` (`Surname`, `Name`, `Patronymic`),
  KEY `users_inn` (`Inn`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Specialities form a tree by parent_id (0 at the top).
CREATE TABLE `spec_rec` (
  `speciality` VARCHAR(255) NOT NULL DEFAULT '',
  `spec_fullname` VARCHAR(255) NOT NULL DEFAULT '',
  `kod` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `parent_id` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`kod`),
  KEY `spec_rec_speciality` (`speciality`),
  KEY `spec_rec_parent_id` (`parent_id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- A speciality's question list: the nodes of the question bank that belong to it.
CREATE TABLE `listquest_rec` (
  `kod_spec` INT UNSIGNED NOT NULL DEFAULT 0,
  `kod_vopros` INT UNSIGNED NOT NULL DEFAULT 0,
  KEY `listquest_rec_kod_spec` (`kod_spec`),
  KEY `listquest_rec_kod_vopros` (`kod_vopros`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Groups form a tree by gr_parent_id (0 at the top); students name their group in users.Cluster.
CREATE TABLE `groups_rec` (
  `gr_create` INT UNSIGNED NOT NULL DEFAULT 0,
  `gr_id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `gr_name` VARCHAR(255) NOT NULL DEFAULT '',
  `gr_parent_id` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`gr_id`),
  KEY `groups_rec_gr_name` (`gr_name`),
  KEY `groups_rec_gr_parent_id` (`gr_parent_id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- The question bank: one tree of nodes (-1 as parent at the top).
CREATE TABLE `razdel_rec` (
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `razdel` VARCHAR(255) NOT NULL DEFAULT '',
  `file` VARCHAR(255) NOT NULL DEFAULT '',
  `situation` TINYINT NOT NULL DEFAULT 0,
  `id_parent` INT NOT NULL DEFAULT -1,
  `tree_lvl` TINYINT NOT NULL DEFAULT 0,
  `numb_vopr` SMALLINT NOT NULL DEFAULT 0,
  `sec_uuid` VARCHAR(32) NOT NULL DEFAULT '',
  `sec_parent_uuid` VARCHAR(32) NOT NULL DEFAULT '',
  PRIMARY KEY (`id`),
  KEY `razdel_rec_id_parent` (`id_parent`),
  KEY `razdel_rec_sec_uuid` (`sec_uuid`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Which nodes were created, changed or deleted since the bank was last synchronised.
CREATE TABLE `uuid_track` (
  `old_uuid` VARCHAR(32) NOT NULL DEFAULT '',
  `new_uuid` VARCHAR(32) NOT NULL DEFAULT '',
  KEY `uuid_track_new_uuid` (`new_uuid`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Tickets.
CREATE TABLE `bilet_rec` (
  `card_name` VARCHAR(255) NOT NULL DEFAULT '',
  `time_limit` INT UNSIGNED NOT NULL DEFAULT 0,
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `simulator` TINYINT NOT NULL DEFAULT 0,
  `spec_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `count_vopr` INT UNSIGNED NOT NULL DEFAULT 0,
  `is_control_blt` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `bilet_rec_spec_id` (`spec_id`),
  KEY `bilet_rec_card_name` (`card_name`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- One question selector per section of a ticket. Selectors have no fixed length.
CREATE TABLE `bilet_razdel_rec` (
  `vopr` TEXT NOT NULL DEFAULT '',
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `bilet_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `razdel_id` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `bilet_razdel_rec_bilet_id` (`bilet_id`),
  KEY `bilet_razdel_rec_razdel_id` (`razdel_id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Kits of tickets and their members (a member may be added twice: no key over the pair).
CREATE TABLE `kit_rec` (
  `kit_id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `kit_name` VARCHAR(255) NOT NULL DEFAULT '',
  `is_marked` TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (`kit_id`),
  KEY `kit_rec_kit_name` (`kit_name`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `tickets_kit_rec` (
  `number_kit` INT UNSIGNED NOT NULL DEFAULT 0,
  `bilet_id` INT UNSIGNED NOT NULL DEFAULT 0,
  KEY `tickets_kit_rec_number_kit` (`number_kit`),
  KEY `tickets_kit_rec_bilet_id` (`bilet_id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Stored random sets of a ticket and their members; count_id is the server's own numbering.
CREATE TABLE `rand_info` (
  `card_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `inf_id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `quest_num` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `sec_id` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`inf_id`),
  KEY `rand_info_card_id` (`card_id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `rand_set` (
  `child_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `count_id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `set_id` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`count_id`),
  KEY `rand_set_set_id` (`set_id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Sessions, assessments and answer attempts. Times are Unix seconds of the server's clock.
CREATE TABLE `time_rec` (
  `man_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `tnach` INT UNSIGNED NOT NULL DEFAULT 0,
  `tcon` INT UNSIGNED NOT NULL DEFAULT 0,
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `is_deleted` TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `time_rec_man_id` (`man_id`),
  KEY `time_rec_tnach` (`tnach`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `kontr_rec` (
  `tknach` INT UNSIGNED NOT NULL DEFAULT 0,
  `tkkon` INT UNSIGNED NOT NULL DEFAULT 0,
  `bilet_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `woprocow` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `otwetow` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `propusk` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `help` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `text` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `kod_ot` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `oshibok` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `regim` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `rating` FLOAT NOT NULL DEFAULT 0,
  `ocenka` TINYINT UNSIGNED NOT NULL DEFAULT 0,
  `prepod_remark` TEXT NOT NULL DEFAULT '',
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `id_time_rec` INT UNSIGNED NOT NULL DEFAULT 0,
  `use_book` INT(10) NULL DEFAULT 0,
  `is_deleted` TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `kontr_rec_id_time_rec` (`id_time_rec`),
  KEY `kontr_rec_bilet_id` (`bilet_id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `wopr_rec` (
  `razdelID` INT UNSIGNED NOT NULL DEFAULT 0,
  `wopros` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `true_error` TINYINT NOT NULL DEFAULT 0,
  `error_otvet` TEXT NOT NULL DEFAULT '',
  `true_otvet` TEXT NOT NULL DEFAULT '',
  `pdsk` TINYINT NOT NULL DEFAULT 0,
  `kod_otveta` TINYINT NOT NULL DEFAULT 0,
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `id_kontr_rec` INT UNSIGNED NOT NULL DEFAULT 0,
  `text_otveta` TINYINT NOT NULL DEFAULT 0,
  `count_otvet` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `t_nach` INT UNSIGNED NOT NULL DEFAULT 0,
  `t_con` INT UNSIGNED NOT NULL DEFAULT 0,
  `book_used` TINYINT(1) NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `wopr_rec_id_kontr_rec` (`id_kontr_rec`),
  KEY `wopr_rec_question` (`razdelID`, `wopros`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Learning runs of a session.
CREATE TABLE `obuts_rec` (
  `tonach` INT UNSIGNED NOT NULL DEFAULT 0,
  `tokon` INT UNSIGNED NOT NULL DEFAULT 0,
  `razdel` TEXT NOT NULL DEFAULT '',
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `id_time_rec` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `obuts_rec_id_time_rec` (`id_time_rec`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Question attributes per speciality, and help tags per question.
CREATE TABLE `critical_complexity_rec` (
  `idcritical_complexity` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `razdel_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `quest_num` INT UNSIGNED NOT NULL DEFAULT 0,
  `spec_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `is_critical` INT UNSIGNED NOT NULL DEFAULT 0,
  `complexity` INT UNSIGNED NOT NULL DEFAULT 1,
  `conventionality` INT UNSIGNED NOT NULL DEFAULT 0,
  `workplace_character` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`idcritical_complexity`),
  KEY `critical_complexity_rec_question` (`razdel_id`, `quest_num`, `spec_id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `help_rec` (
  `section_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `question_num` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `help_tag` VARCHAR(255) NOT NULL DEFAULT '',
  KEY `help_rec_question` (`section_id`, `question_num`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Flash clips, found by name from the items of question documents.
CREATE TABLE `flash_rec` (
  `flash_data` LONGBLOB NOT NULL DEFAULT '',
  `flash_id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `flash_name` VARCHAR(255) NOT NULL DEFAULT '',
  `ole_id` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`flash_id`),
  KEY `flash_rec_flash_name` (`flash_name`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- The instructor's password, kept as an Argon2id hash string (up to 127 characters).
CREATE TABLE `password_rec` (
  `password` VARCHAR(255) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Stored question documents: one header per question node and its items. Items go with
-- their header, so a replaced header leaves no orphaned items behind.
CREATE TABLE `file_info` (
  `bg_color` INT UNSIGNED NOT NULL DEFAULT 0,
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `last_quest_num` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `object_count` SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  `razdel_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `version` VARCHAR(32) NOT NULL DEFAULT '',
  PRIMARY KEY (`id`),
  KEY `file_info_razdel_id` (`razdel_id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `file_data` (
  `data` LONGBLOB NOT NULL DEFAULT '',
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `info_id` INT UNSIGNED NOT NULL DEFAULT 0,
  `is_flash` TINYINT NOT NULL DEFAULT 0,
  `parent_id` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `file_data_info_id` (`info_id`),
  KEY `file_data_item` (`info_id`, `parent_id`),
  KEY `file_data_flash` (`info_id`, `is_flash`),
  CONSTRAINT `file_data_info` FOREIGN KEY (`info_id`) REFERENCES `file_info` (`id`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;
