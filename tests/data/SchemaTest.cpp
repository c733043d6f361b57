/*
 * Checks the schema and contents a new test database starts with. One test expects only the
 * version key and one Argon2id password row; the others compare the tables with kAllTables, insert
 * rows with every column left to its default, and probe zero dates, 32-character identifiers,
 * case-insensitive names and the cascade from question headers to their items. kAllTables is the
 * one list the per-table loops walk, and countOf reads the single number a COUNT query returns.
 */
#include "data/DataCall.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "platform/core/Cp1251.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <set>
#include <string>
#include <vector>

using vez::test::DbTest;

namespace {

// Each table exactly once: HoldsExactlyTheTablesOfTheRowStructures compares this list as a set
// with SHOW TABLES, so a table added to the schema needs an entry here.
const std::vector<const char*> kAllTables = {
    kKeyValueTable,     kStudentTable,        kSpecialityTable,      kKnowledgeDomainTable,
    kGroupTable,        kSectionTable,        kUuidTrackTable,       kCardTable,
    kCardSectionsTable, kCardSetTable,        kCardSetMemberTable,   kRandomSetTable,
    kRandomSetMemberTable, kSessionTable,     kAssesmentTable,       kAnswerTable,
    kLearningTable,     kQuestAttributesTable, kContextHelpTable,    kFlashClipTable,
    kInstructorPasswordTable, kQuestionSetTable, kQuestionItemTable,
};

long long countOf(const std::string& statement)
{
    mysqlpp::StoreQueryResult r = dbConnection().query(statement).store();
    // Reads the first field of the first row; a COUNT(*) query always returns exactly one row.
    return r[0][0];
}

// ---- a new database ----

class FirstRows : public DbTest {};

TEST_F(FirstRows, NewDatabaseHoldsVersionAndHashedPasswordOnly)
{
    mysqlpp::StoreQueryResult version =
        dbConnection().query("SELECT `value` FROM keyvalue_rec WHERE key_name = 'db_version'").store();
    ASSERT_EQ(version.num_rows(), 1u);
    // The stored version must be 4 or higher.
    EXPECT_GE(int(version[0][0]), 4);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM keyvalue_rec"), 1);

    const std::vector<instructor_password> passwords = selectRows<instructor_password>(kInstructorPasswordTable);
    ASSERT_EQ(passwords.size(), 1u);
    // Argon2id with the interactive limits of the password library
    EXPECT_EQ(passwords[0].password.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << passwords[0].password;

    // whatever the start-up creates by itself is not here
    for (const char* table : kAllTables) {
        const std::string name = table;
        // Only the version key and the password are written at start-up; every other table must be
        // empty.
        if (name == kKeyValueTable || name == kInstructorPasswordTable)
            continue;
        EXPECT_EQ(countOf("SELECT COUNT(*) FROM " + name), 0) << name;
    }
}

// ---- the tables themselves ----

class Schema : public DbTest {};

TEST_F(Schema, HoldsExactlyTheTablesOfTheRowStructures)
{
    std::set<std::string> found;
    // SHOW TABLES returns one row per table, its name in field 0.
    for (const mysqlpp::Row& row : dbConnection().query("SHOW TABLES").store())
        found.insert(std::string(row[0].data(), row[0].length()));
    std::set<std::string> expected(kAllTables.begin(), kAllTables.end());
    EXPECT_EQ(found, expected);
}

TEST_F(Schema, EveryColumnHasADefault)
{
    // strict mode refuses an insert that leaves a column without default unnamed
    for (const char* table : kAllTables) {
        const std::string name = table;
        if (name == kQuestionItemTable)
            continue;  // an item must name its header
        // Each insert here leaves one row behind, which the speciality check below relies on.
        EXPECT_NO_THROW(execStatement("INSERT INTO " + name + " () VALUES ()")) << name;
    }
    std::vector<jt_speciality> specs = selectRows<jt_speciality>(kSpecialityTable);
    // The single row is the one the loop above put in spec_rec, so parent_id shows the column's
    // default, 0.
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].parent_id, 0u);
    execStatement("INSERT INTO spec_rec (speciality) VALUES ('top')");
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM spec_rec WHERE speciality = 'top' AND parent_id = 0"), 1);
    // parent_id refuses an explicit NULL, so leaving it out and taking 0 is the only way to omit
    // it.
    EXPECT_THROW(execStatement("INSERT INTO spec_rec (speciality, parent_id) VALUES ('x', NULL)"),
                 mysqlpp::BadQuery);

    execStatement("INSERT INTO keyvalue_rec (key_name) VALUES ('no_value')");
    mysqlpp::StoreQueryResult value =
        dbConnection().query("SELECT `value` FROM keyvalue_rec WHERE key_name = 'no_value'").store();
    ASSERT_EQ(value.num_rows(), 1u);
    // The value column defaults to NULL, unlike parent_id.
    EXPECT_TRUE(value[0][0].is_null());
}

TEST_F(Schema, MissingBirthDateIsTheZeroDate)
{
    // (a default-constructed DateTime would stand for the server's NOW())
    const unsigned pupil = static_cast<unsigned>(insertRow(
        new_student(mysqlpp::DateTime(0, 0, 0, 0, 0, 0), "", "Zero", 0, "", "", 1, "Date", "", 0), kStudentTable));
    std::vector<student> rows;
    dbConnection().query("SELECT * FROM users WHERE Pupil_ID = " + std::to_string(pupil)).storein(rows);
    ASSERT_EQ(rows.size(), 1u);
    // All three date parts read back as 0.
    EXPECT_EQ(rows[0].Birth_time.year(), 0);
    EXPECT_EQ(rows[0].Birth_time.month(), 0);
    EXPECT_EQ(rows[0].Birth_time.day(), 0);
}

TEST_F(Schema, IdentifierColumnsHoldThirtyTwoCharacters)
{
    // 32 characters, the width of the identifier columns; the stored text must match exactly.
    const std::string longest(32, 'f');
    insertRow(new_section("n", "", 0, -1, 0, 0, longest, longest), kSectionTable);
    insertRow(uuid_track("0", longest), kUuidTrackTable);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM razdel_rec WHERE sec_uuid = '" + longest + "'"), 1);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM uuid_track WHERE new_uuid = '" + longest + "'"), 1);
}

TEST_F(Schema, NamesCompareWithoutRegardToCase)
{
    // The stored name and the queried one differ only in the case of every letter, Cyrillic Ё
    // included, and the query must still find one row.
    insertRow(new_group(1, utf8ToCp1251("Группа Ёж"), 0), kGroupTable);
    const std::string other = sqlQuoted(utf8ToCp1251("гРУППА ёЖ"));
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM groups_rec WHERE gr_name = " + other), 1);
}

TEST_F(Schema, DeletingADocumentHeaderDeletesItsItems)
{
    // The two headers differ in their fourth argument, so the DELETE on razdel_id = 10 below
    // removes only the first.
    const auto first = static_cast<unsigned>(insertRow(new_question_set(0, 2, 2, 10, "v3.1"), kQuestionSetTable));
    const auto second = static_cast<unsigned>(insertRow(new_question_set(0, 1, 1, 11, "v3.1"), kQuestionSetTable));
    // Three bytes: a zero byte, a 0x01 byte and a single quote, so the blob also exercises
    // escaping.
    const mysqlpp::sql_blob bytes("\0\1'", 3);
    insertRow(new_question_item(bytes, first, 0, 1), kQuestionItemTable);
    insertRow(new_question_item(bytes, first, 1, 2), kQuestionItemTable);
    insertRow(new_question_item(bytes, second, 0, 1), kQuestionItemTable);

    execStatement("DELETE FROM file_info WHERE razdel_id = 10");
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM file_data WHERE info_id = " + std::to_string(first)), 0);
    // The second header's single item is untouched.
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM file_data WHERE info_id = " + std::to_string(second)), 1);

    // an item always belongs to a stored header
    EXPECT_THROW(insertRow(new_question_item(bytes, first, 0, 1), kQuestionItemTable), mysqlpp::BadQuery);
}

}  // namespace
