#pragma once

// Row structures of every table (MySQL++ SSQLS), with the real table names.
//
// Members are named after their columns and stand in the tables' column order. Rows are filled
// by column name, so a result that lacks a column leaves that member as it was. A `new_` twin
// lacks the auto-increment key and is what inserts use. The library's default constructor does
// not initialise numbers: fill every member, or use the constructor taking all members.
// A default-constructed mysqlpp::DateTime is written as the server's NOW(); a missing date is
// DateTime(0, 0, 0, 0, 0, 0), stored as the zero date.
// The structures carry the library's default table name (the structure's own); set the real
// one from the constants below before each statement the library builds (see data/RowIO.h).
//
// The library's static members are defined once, in Rows.cpp.

#include <mysql++.h>

#if !defined(VEZ_ROWS_STATICS)
#define MYSQLPP_SSQLS_NO_STATICS
#endif
#include <ssqls.h>

// The library's generated members copy DateTime through a copy assignment that newer compilers
// call deprecated; nothing here can change that.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-copy"
#endif

// ---- tables ----

inline constexpr const char kKeyValueTable[] = "keyvalue_rec";
inline constexpr const char kStudentTable[] = "users";
inline constexpr const char kSpecialityTable[] = "spec_rec";
inline constexpr const char kKnowledgeDomainTable[] = "listquest_rec";
inline constexpr const char kGroupTable[] = "groups_rec";
inline constexpr const char kSectionTable[] = "razdel_rec";
inline constexpr const char kUuidTrackTable[] = "uuid_track";
inline constexpr const char kCardTable[] = "bilet_rec";
inline constexpr const char kCardSectionsTable[] = "bilet_razdel_rec";
inline constexpr const char kCardSetTable[] = "kit_rec";
inline constexpr const char kCardSetMemberTable[] = "tickets_kit_rec";
inline constexpr const char kRandomSetTable[] = "rand_info";
inline constexpr const char kRandomSetMemberTable[] = "rand_set";
inline constexpr const char kSessionTable[] = "time_rec";
inline constexpr const char kAssesmentTable[] = "kontr_rec";
inline constexpr const char kAnswerTable[] = "wopr_rec";
inline constexpr const char kLearningTable[] = "obuts_rec";
inline constexpr const char kQuestAttributesTable[] = "critical_complexity_rec";
inline constexpr const char kContextHelpTable[] = "help_rec";
inline constexpr const char kFlashClipTable[] = "flash_rec";
inline constexpr const char kInstructorPasswordTable[] = "password_rec";
inline constexpr const char kQuestionSetTable[] = "file_info";
inline constexpr const char kQuestionItemTable[] = "file_data";

// ---- students (users) ----

// speciality and spec_fullname are not columns of users: selects that join spec_rec fill them.
sql_create_13(student, 1, 13,
    mysqlpp::sql_datetime, Birth_time,
    mysqlpp::sql_varchar, Education,
    mysqlpp::sql_varchar, Name,
    mysqlpp::sql_tinyint, Sex,
    mysqlpp::sql_varchar, Cluster,
    mysqlpp::sql_int_unsigned, Pupil_ID,
    mysqlpp::sql_varchar, Patronymic,
    mysqlpp::sql_varchar, speciality,
    mysqlpp::sql_varchar, spec_fullname,
    mysqlpp::sql_int_unsigned, kod_spec,
    mysqlpp::sql_varchar, Surname,
    mysqlpp::sql_varchar, Inn,
    mysqlpp::sql_tinyint, is_deleted)

sql_create_10(new_student, 1, 10,
    mysqlpp::sql_datetime, Birth_time,
    mysqlpp::sql_varchar, Education,
    mysqlpp::sql_varchar, Name,
    mysqlpp::sql_tinyint, Sex,
    mysqlpp::sql_varchar, Cluster,
    mysqlpp::sql_varchar, Patronymic,
    mysqlpp::sql_int_unsigned, kod_spec,
    mysqlpp::sql_varchar, Surname,
    mysqlpp::sql_varchar, Inn,
    mysqlpp::sql_tinyint, is_deleted)

// ---- specialities (spec_rec) and their question lists (listquest_rec) ----

sql_create_4(jt_speciality, 1, 4,
    mysqlpp::sql_varchar, speciality,
    mysqlpp::sql_varchar, spec_fullname,
    mysqlpp::sql_int_unsigned, kod,
    mysqlpp::sql_int_unsigned, parent_id)

sql_create_3(new_jt_speciality, 1, 3,
    mysqlpp::sql_varchar, speciality,
    mysqlpp::sql_varchar, spec_fullname,
    mysqlpp::sql_int_unsigned, parent_id)

sql_create_2(knowledge_domain, 1, 2,
    mysqlpp::sql_int_unsigned, kod_spec,
    mysqlpp::sql_int_unsigned, kod_vopros)

// ---- groups (groups_rec) ----
// The name is the one POSIX gives the record of <grp.h>: a file must not include both.

sql_create_4(group, 1, 4,
    mysqlpp::sql_int_unsigned, gr_create,
    mysqlpp::sql_int_unsigned, gr_id,
    mysqlpp::sql_varchar, gr_name,
    mysqlpp::sql_int_unsigned, gr_parent_id)

sql_create_3(new_group, 1, 3,
    mysqlpp::sql_int_unsigned, gr_create,
    mysqlpp::sql_varchar, gr_name,
    mysqlpp::sql_int_unsigned, gr_parent_id)

// ---- the question bank (razdel_rec, uuid_track) ----

sql_create_9(section, 1, 9,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_varchar, razdel,
    mysqlpp::sql_varchar, file,
    mysqlpp::sql_tinyint, situation,
    mysqlpp::sql_int, id_parent,
    mysqlpp::sql_tinyint, tree_lvl,
    mysqlpp::sql_smallint, numb_vopr,
    mysqlpp::sql_varchar, sec_uuid,
    mysqlpp::sql_varchar, sec_parent_uuid)

sql_create_8(new_section, 1, 8,
    mysqlpp::sql_varchar, razdel,
    mysqlpp::sql_varchar, file,
    mysqlpp::sql_tinyint, situation,
    mysqlpp::sql_int, id_parent,
    mysqlpp::sql_tinyint, tree_lvl,
    mysqlpp::sql_smallint, numb_vopr,
    mysqlpp::sql_varchar, sec_uuid,
    mysqlpp::sql_varchar, sec_parent_uuid)

sql_create_2(uuid_track, 1, 2,
    mysqlpp::sql_varchar, old_uuid,
    mysqlpp::sql_varchar, new_uuid)

// ---- tickets (bilet_rec, bilet_razdel_rec) ----

// speciality is not a column of bilet_rec: selects that join spec_rec fill it.
sql_create_8(card, 1, 8,
    mysqlpp::sql_varchar, card_name,
    mysqlpp::sql_int_unsigned, time_limit,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_tinyint, simulator,
    mysqlpp::sql_int_unsigned, spec_id,
    mysqlpp::sql_varchar, speciality,
    mysqlpp::sql_int_unsigned, count_vopr,
    mysqlpp::sql_int_unsigned, is_control_blt)

sql_create_6(new_card, 1, 6,
    mysqlpp::sql_varchar, card_name,
    mysqlpp::sql_int_unsigned, time_limit,
    mysqlpp::sql_tinyint, simulator,
    mysqlpp::sql_int_unsigned, spec_id,
    mysqlpp::sql_int_unsigned, count_vopr,
    mysqlpp::sql_int_unsigned, is_control_blt)

sql_create_4(card_sections, 1, 4,
    mysqlpp::sql_text, vopr,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_int_unsigned, bilet_id,
    mysqlpp::sql_int_unsigned, razdel_id)

sql_create_3(new_card_sections, 1, 3,
    mysqlpp::sql_text, vopr,
    mysqlpp::sql_int_unsigned, bilet_id,
    mysqlpp::sql_int_unsigned, razdel_id)

// ---- kits (kit_rec, tickets_kit_rec) ----

sql_create_3(card_set, 1, 3,
    mysqlpp::sql_int_unsigned, kit_id,
    mysqlpp::sql_varchar, kit_name,
    mysqlpp::sql_tinyint, is_marked)

sql_create_2(new_card_set, 1, 2,
    mysqlpp::sql_varchar, kit_name,
    mysqlpp::sql_tinyint, is_marked)

// Used for inserts too: the table has no key column.
sql_create_2(card_set_member, 1, 2,
    mysqlpp::sql_int_unsigned, number_kit,
    mysqlpp::sql_int_unsigned, bilet_id)

// ---- stored random sets (rand_info, rand_set) ----

sql_create_4(random_set, 1, 4,
    mysqlpp::sql_int_unsigned, card_id,
    mysqlpp::sql_int_unsigned, inf_id,
    mysqlpp::sql_smallint_unsigned, quest_num,
    mysqlpp::sql_int_unsigned, sec_id)

sql_create_3(new_random_set, 1, 3,
    mysqlpp::sql_int_unsigned, card_id,
    mysqlpp::sql_smallint_unsigned, quest_num,
    mysqlpp::sql_int_unsigned, sec_id)

sql_create_3(random_set_member, 1, 3,
    mysqlpp::sql_int_unsigned, child_id,
    mysqlpp::sql_int_unsigned, count_id,
    mysqlpp::sql_int_unsigned, set_id)

sql_create_2(new_random_set_member, 1, 2,
    mysqlpp::sql_int_unsigned, child_id,
    mysqlpp::sql_int_unsigned, set_id)

// ---- sessions, assessments, answers (time_rec, kontr_rec, wopr_rec) ----
// The is_deleted columns are not members: only statements name them.

sql_create_4(session, 1, 4,
    mysqlpp::sql_int_unsigned, man_id,
    mysqlpp::sql_int_unsigned, tnach,
    mysqlpp::sql_int_unsigned, tcon,
    mysqlpp::sql_int_unsigned, id)

sql_create_3(new_session, 1, 3,
    mysqlpp::sql_int_unsigned, man_id,
    mysqlpp::sql_int_unsigned, tnach,
    mysqlpp::sql_int_unsigned, tcon)

// use_book may hold NULL in rows written before the column existed; it reads as 0.
sql_create_17(assesment, 1, 17,
    mysqlpp::sql_int_unsigned, tknach,
    mysqlpp::sql_int_unsigned, tkkon,
    mysqlpp::sql_int_unsigned, bilet_id,
    mysqlpp::sql_smallint_unsigned, woprocow,
    mysqlpp::sql_smallint_unsigned, otwetow,
    mysqlpp::sql_smallint_unsigned, propusk,
    mysqlpp::sql_smallint_unsigned, help,
    mysqlpp::sql_smallint_unsigned, text,
    mysqlpp::sql_smallint_unsigned, kod_ot,
    mysqlpp::sql_smallint_unsigned, oshibok,
    mysqlpp::sql_smallint_unsigned, regim,
    mysqlpp::sql_float, rating,
    mysqlpp::sql_tinyint_unsigned, ocenka,
    mysqlpp::sql_text, prepod_remark,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_int_unsigned, id_time_rec,
    mysqlpp::Null<mysqlpp::sql_tinyint_unsigned>, use_book)

sql_create_16(new_assesment, 1, 16,
    mysqlpp::sql_int_unsigned, tknach,
    mysqlpp::sql_int_unsigned, tkkon,
    mysqlpp::sql_int_unsigned, bilet_id,
    mysqlpp::sql_smallint_unsigned, woprocow,
    mysqlpp::sql_smallint_unsigned, otwetow,
    mysqlpp::sql_smallint_unsigned, propusk,
    mysqlpp::sql_smallint_unsigned, help,
    mysqlpp::sql_smallint_unsigned, text,
    mysqlpp::sql_smallint_unsigned, kod_ot,
    mysqlpp::sql_smallint_unsigned, oshibok,
    mysqlpp::sql_smallint_unsigned, regim,
    mysqlpp::sql_float, rating,
    mysqlpp::sql_tinyint_unsigned, ocenka,
    mysqlpp::sql_text, prepod_remark,
    mysqlpp::sql_int_unsigned, id_time_rec,
    mysqlpp::Null<mysqlpp::sql_tinyint_unsigned>, use_book)

// An assessment with the name of its ticket, from a select that joins bilet_rec after kontr_rec
// (so that `id` is the assessment's).
sql_create_18(assesment_res, 1, 18,
    mysqlpp::sql_int_unsigned, tknach,
    mysqlpp::sql_int_unsigned, tkkon,
    mysqlpp::sql_int_unsigned, bilet_id,
    mysqlpp::sql_smallint_unsigned, woprocow,
    mysqlpp::sql_smallint_unsigned, otwetow,
    mysqlpp::sql_smallint_unsigned, propusk,
    mysqlpp::sql_smallint_unsigned, help,
    mysqlpp::sql_smallint_unsigned, text,
    mysqlpp::sql_smallint_unsigned, kod_ot,
    mysqlpp::sql_smallint_unsigned, oshibok,
    mysqlpp::sql_smallint_unsigned, regim,
    mysqlpp::sql_float, rating,
    mysqlpp::sql_tinyint_unsigned, ocenka,
    mysqlpp::sql_text, prepod_remark,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_int_unsigned, id_time_rec,
    mysqlpp::Null<mysqlpp::sql_tinyint_unsigned>, use_book,
    mysqlpp::sql_varchar, card_name)

// book_used may hold NULL like use_book above.
sql_create_14(answer, 1, 14,
    mysqlpp::sql_int_unsigned, razdelID,
    mysqlpp::sql_smallint_unsigned, wopros,
    mysqlpp::sql_tinyint, true_error,
    mysqlpp::sql_text, error_otvet,
    mysqlpp::sql_text, true_otvet,
    mysqlpp::sql_tinyint, pdsk,
    mysqlpp::sql_tinyint, kod_otveta,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_int_unsigned, id_kontr_rec,
    mysqlpp::sql_tinyint, text_otveta,
    mysqlpp::sql_smallint_unsigned, count_otvet,
    mysqlpp::sql_int_unsigned, t_nach,
    mysqlpp::sql_int_unsigned, t_con,
    mysqlpp::Null<mysqlpp::sql_tinyint_unsigned>, book_used)

sql_create_13(new_answer, 1, 13,
    mysqlpp::sql_int_unsigned, razdelID,
    mysqlpp::sql_smallint_unsigned, wopros,
    mysqlpp::sql_tinyint, true_error,
    mysqlpp::sql_text, error_otvet,
    mysqlpp::sql_text, true_otvet,
    mysqlpp::sql_tinyint, pdsk,
    mysqlpp::sql_tinyint, kod_otveta,
    mysqlpp::sql_int_unsigned, id_kontr_rec,
    mysqlpp::sql_tinyint, text_otveta,
    mysqlpp::sql_smallint_unsigned, count_otvet,
    mysqlpp::sql_int_unsigned, t_nach,
    mysqlpp::sql_int_unsigned, t_con,
    mysqlpp::Null<mysqlpp::sql_tinyint_unsigned>, book_used)

// An answer with the name of its section, from a select that joins razdel_rec.
sql_create_15(answer_res, 1, 15,
    mysqlpp::sql_int_unsigned, razdelID,
    mysqlpp::sql_smallint_unsigned, wopros,
    mysqlpp::sql_tinyint, true_error,
    mysqlpp::sql_text, error_otvet,
    mysqlpp::sql_text, true_otvet,
    mysqlpp::sql_tinyint, pdsk,
    mysqlpp::sql_tinyint, kod_otveta,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_int_unsigned, id_kontr_rec,
    mysqlpp::sql_tinyint, text_otveta,
    mysqlpp::sql_smallint_unsigned, count_otvet,
    mysqlpp::sql_int_unsigned, t_nach,
    mysqlpp::sql_int_unsigned, t_con,
    mysqlpp::sql_varchar, razdel,
    mysqlpp::Null<mysqlpp::sql_tinyint_unsigned>, book_used)

// ---- learning runs (obuts_rec) ----

sql_create_5(learning, 1, 5,
    mysqlpp::sql_int_unsigned, tonach,
    mysqlpp::sql_int_unsigned, tokon,
    mysqlpp::sql_text, razdel,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_int_unsigned, id_time_rec)

sql_create_4(new_learning, 1, 4,
    mysqlpp::sql_int_unsigned, tonach,
    mysqlpp::sql_int_unsigned, tokon,
    mysqlpp::sql_text, razdel,
    mysqlpp::sql_int_unsigned, id_time_rec)

// ---- question attributes (critical_complexity_rec) and help tags (help_rec) ----

sql_create_8(quest_attributes, 1, 8,
    mysqlpp::sql_int_unsigned, idcritical_complexity,
    mysqlpp::sql_int_unsigned, razdel_id,
    mysqlpp::sql_int_unsigned, quest_num,
    mysqlpp::sql_int_unsigned, spec_id,
    mysqlpp::sql_int_unsigned, is_critical,
    mysqlpp::sql_int_unsigned, complexity,
    mysqlpp::sql_int_unsigned, conventionality,
    mysqlpp::sql_int_unsigned, workplace_character)

sql_create_7(new_quest_attributes, 1, 7,
    mysqlpp::sql_int_unsigned, razdel_id,
    mysqlpp::sql_int_unsigned, quest_num,
    mysqlpp::sql_int_unsigned, spec_id,
    mysqlpp::sql_int_unsigned, is_critical,
    mysqlpp::sql_int_unsigned, complexity,
    mysqlpp::sql_int_unsigned, conventionality,
    mysqlpp::sql_int_unsigned, workplace_character)

// Used for inserts too: the table has no key column.
sql_create_3(context_help, 1, 3,
    mysqlpp::sql_int_unsigned, section_id,
    mysqlpp::sql_smallint_unsigned, question_num,
    mysqlpp::sql_varchar, help_tag)

// ---- Flash clips (flash_rec) ----

sql_create_4(flash_clip, 1, 4,
    mysqlpp::sql_blob, flash_data,
    mysqlpp::sql_int_unsigned, flash_id,
    mysqlpp::sql_varchar, flash_name,
    mysqlpp::sql_int_unsigned, ole_id)

sql_create_3(new_flash_clip, 1, 3,
    mysqlpp::sql_blob, flash_data,
    mysqlpp::sql_varchar, flash_name,
    mysqlpp::sql_int_unsigned, ole_id)

sql_create_1(flash_clip_names, 1, 0,
    mysqlpp::sql_varchar, flash_name)

// ---- the instructor password (password_rec): an Argon2id hash string ----

sql_create_1(instructor_password, 1, 0,
    mysqlpp::sql_varchar, password)

// ---- stored question documents (file_info, file_data) ----

sql_create_6(question_set, 1, 6,
    mysqlpp::sql_int_unsigned, bg_color,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_smallint_unsigned, last_quest_num,
    mysqlpp::sql_smallint_unsigned, object_count,
    mysqlpp::sql_int_unsigned, razdel_id,
    mysqlpp::sql_varchar, version)

sql_create_5(new_question_set, 1, 5,
    mysqlpp::sql_int_unsigned, bg_color,
    mysqlpp::sql_smallint_unsigned, last_quest_num,
    mysqlpp::sql_smallint_unsigned, object_count,
    mysqlpp::sql_int_unsigned, razdel_id,
    mysqlpp::sql_varchar, version)

sql_create_5(question_item, 1, 5,
    mysqlpp::sql_blob, data,
    mysqlpp::sql_int_unsigned, id,
    mysqlpp::sql_int_unsigned, info_id,
    mysqlpp::sql_tinyint, is_flash,
    mysqlpp::sql_int_unsigned, parent_id)

sql_create_4(new_question_item, 1, 4,
    mysqlpp::sql_blob, data,
    mysqlpp::sql_int_unsigned, info_id,
    mysqlpp::sql_tinyint, is_flash,
    mysqlpp::sql_int_unsigned, parent_id)

// ---- one-column rows of hand-written selects, kept in ordered sets of their value ----

sql_create_1(razdel_ids, 1, 0,
    mysqlpp::sql_int_unsigned, razdel_id)

sql_create_1(parent_ids, 1, 0,
    mysqlpp::sql_int_unsigned, id)

sql_create_1(kod_vopr, 1, 0,
    mysqlpp::sql_int_unsigned, kod_vopros)

sql_create_1(kod_sp, 1, 0,
    mysqlpp::sql_int_unsigned, kod_spec)

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
