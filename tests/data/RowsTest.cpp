/*
 * Inserts one row through each row structure's insert form and reads it back through the full
 * form, then checks structures that joined selects fill. The helpers turn a structure into its
 * member names (parsed from field_list) and into the quoted SQL text of each member (value_list
 * with a one-member mask), and read a table's columns from SHOW COLUMNS. roundTrip wraps one case
 * as a RowCase whose body runs later inside the fixture, and rowCases feeds all of them to
 * INSTANTIATE_TEST_SUITE_P. Each case compares member lists, the table's column order and every
 * member's text, by the structure's own select and by SELECT *.
 */
#include "data/DataCall.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "platform/core/Cp1251.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using vez::test::DbTest;

namespace {

// Lets cases write Cyrillic literals in the UTF-8 source and get the text in the code page the
// tables store.
std::string cp(const char* utf8)
{
    return utf8ToCp1251(utf8);
}

// Every byte value, the ones that need escaping included.
mysqlpp::sql_blob allBytes()
{
    // Values 0 to 255 three times over, 768 bytes in all.
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.push_back(static_cast<char>(b));
    // Passed with its length so the zero bytes stay part of the blob instead of ending it.
    return mysqlpp::sql_blob(bytes.data(), bytes.size());
}

// Splits on commas and drops every backtick, so "`a`,`b`" gives {"a", "b"}; spaces are kept, an
// empty input gives one empty name, and a trailing comma gives a trailing empty name.
std::vector<std::string> fieldNames(const std::string& fieldList)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : fieldList) {
        if (c == ',') {
            names.push_back(name);
            name.clear();
        } else if (c != '`') {
            name.push_back(c);
        }
    }
    // The last name has no comma after it, so it is pushed once the loop ends.
    names.push_back(name);
    return names;
}

// Writes the structure's field list with a bare "," as separator, since a space after it would
// stay in the parsed names, and returns the names in the order field_list gives them.
template <class Row>
std::vector<std::string> fieldNames(const Row& row)
{
    std::ostringstream os;
    os << row.field_list(",");
    return fieldNames(os.str());
}

// Each member as the SQL literal the library would send for it, keyed by column name, so
// that rows of different structures compare member by member whatever the member's type.
template <class Row>
std::map<std::string, std::string> fieldTexts(const Row& row)
{
    // For each member, a mask with only that position set makes value_list write that one value;
    // with members id and name, the mask {false, true} yields only the quoted name.
    const std::vector<std::string> names = fieldNames(row);
    std::map<std::string, std::string> texts;
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<bool> only(names.size(), false);
        only[i] = true;
        // Streaming into a Query instead of a plain stream lets the quote manipulator escape
        // strings through the connection, so the text is what would be sent.
        mysqlpp::Query q = dbConnection().query();
        q << row.value_list(",", mysqlpp::quote, &only);
        // Keyed by column name so structures that order members differently, or carry extra ones,
        // still compare column by column.
        texts[names[i]] = q.str();
    }
    return texts;
}

std::vector<std::string> tableColumns(const char* table)
{
    std::vector<std::string> columns;
    // SHOW COLUMNS returns one row per column in table order, with the name in its Field column.
    mysqlpp::StoreQueryResult r = dbConnection().query(std::string("SHOW COLUMNS FROM ") + table).store();
    for (const mysqlpp::Row& row : r)
        columns.push_back(std::string(row["Field"].data(), row["Field"].length()));
    return columns;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Takes the list by value and returns it with every entry found in drop removed, repeats included;
// the rest keep their order.
std::vector<std::string> without(std::vector<std::string> list, const std::vector<std::string>& drop)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const std::string& s) { return contains(drop, s); }),
               list.end());
    return list;
}

// A named test body; the name also becomes the parameterised test's name, so it may hold only
// letters, digits and underscores.
struct RowCase {
    std::string name;
    std::function<void()> run;
};

// Lets gtest print a parameter by its name in failure messages instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const RowCase& c)
{
    return os << c.name;
}

// Inserts one row through the insert structure New into an emptied table, then reads the table
// back into the full structure Full, by the structure's own column list and by "SELECT *".
// key: the auto-increment column, or empty when the table has none (New is then Full).
// notColumns: members of Full that only joined selects fill.
template <class Full, class New>
RowCase roundTrip(const char* structName, const char* table, std::string key, std::function<New()> make,
                  std::vector<std::string> notColumns = {})
{
    // Everything is captured by value because the body runs from the test, after roundTrip has
    // returned.
    return {structName, [=] {
                // Emptying the table first means the reads below can expect exactly one row, the
                // one inserted here.
                execStatement(std::string("DELETE FROM ") + table);
                const New inserted = make();
                const unsigned long long id = insertRow(inserted, table);

                // Full is default-constructed only to ask for its member names.
                const std::vector<std::string> fullNames = fieldNames(Full());
                const std::vector<std::string> newNames = fieldNames(inserted);
                // The insert structure must list exactly these names, in this order: the full
                // members less join-only ones and, when there is one, the key.
                std::vector<std::string> twinNames = without(fullNames, notColumns);
                if (!key.empty()) {
                    // ASSERT ends the case here, since the key checks below would otherwise read
                    // an entry that does not exist.
                    ASSERT_TRUE(contains(fullNames, key));
                    twinNames = without(twinNames, {key});
                    EXPECT_GT(id, 0u);
                }
                EXPECT_EQ(newNames, twinNames) << "the insert twin must be the full row less its key";

                // Column order: the table's columns and the structure's members line up, and
                // the table has no column the structure misses but is_deleted.
                std::vector<std::string> columns = tableColumns(table);
                // is_deleted is dropped from the table's columns only when the structure lacks it,
                // so a structure that does carry it must still match the table there.
                if (!contains(fullNames, "is_deleted"))
                    columns = without(columns, {"is_deleted"});
                // Join-only members have no table column, so they are left out before comparing
                // with the table's order.
                EXPECT_EQ(columns, without(fullNames, notColumns));

                // Compares each member of the inserted value, by its quoted text, with the
                // same-named member read back; the key must read back as the returned id in
                // digits, so id 12 must give "12".
                auto expectSame = [&](const Full& got, const char* how) {
                    std::map<std::string, std::string> gotTexts = fieldTexts(got);
                    for (const auto& [name, text] : fieldTexts(inserted)) {
                        // operator[] yields an empty text for a name the read row lacks, so a
                        // missing member shows as a mismatch.
                        EXPECT_EQ(gotTexts[name], text) << name << " read by " << how;
                    }
                    if (!key.empty()) {
                        EXPECT_EQ(gotTexts[key], std::to_string(id)) << key << " read by " << how;
                    }
                };

                // selectRows reads by the structure's own column list, which for a structure with
                // join-only members names columns the table lacks, so those cases read through
                // SELECT * only.
                if (notColumns.empty()) {
                    const std::vector<Full> rows = selectRows<Full>(table);
                    ASSERT_EQ(rows.size(), 1u);
                    expectSame(rows[0], "selectRows");
                }
                std::vector<Full> star;
                dbConnection().query(std::string("SELECT * FROM ") + table).storein(star);
                ASSERT_EQ(star.size(), 1u);
                expectSame(star[0], "SELECT *");
            }};
}

// 32 copies of one character, the width the identifier columns hold.
std::string uuid32(char fill)
{
    return std::string(32, fill);
}

// Text values mix single quotes and Cyrillic so each case also exercises escaping and the code
// page.
std::vector<RowCase> rowCases()
{
    return {
        roundTrip<card, new_card>(
            "card", kCardTable, "id",
            [] { return new_card(cp("Билет №3 'Д'"), 45, 1, 7, 12, 1); }, {"speciality"}),
        roundTrip<card_sections, new_card_sections>("card_sections", kCardSectionsTable, "id", [] {
            // selectors are longer than a name column holds
            std::string selector;
            // Appends "1 2 3 ..." until the text reaches at least 700 characters.
            for (int n = 1; selector.size() < 700; ++n)
                selector += std::to_string(n) + " ";
            return new_card_sections(selector + cp("'й'"), 8, 31);
        }),
        roundTrip<card_set, new_card_set>("card_set", kCardSetTable, "kit_id",
                                          [] { return new_card_set(cp("Набор 'Весна'"), 1); }),
        roundTrip<card_set_member, card_set_member>("card_set_member", kCardSetMemberTable, "",
                                                    [] { return card_set_member(4, 9); }),
        roundTrip<random_set, new_random_set>("random_set", kRandomSetTable, "inf_id",
                                              [] { return new_random_set(11, 3, 17); }),
        roundTrip<random_set_member, new_random_set_member>("random_set_member", kRandomSetMemberTable, "count_id",
                                                            [] { return new_random_set_member(5, 2); }),
        roundTrip<student, new_student>(
            "student", kStudentTable, "Pupil_ID",
            [] {
                return new_student(mysqlpp::DateTime(1985, 3, 7, 0, 0, 0), cp("Техникум"), cp("Пётр"), 1,
                                   cp("Группа 'А'"), cp("Ильич"), 3, cp("О'Коннор-Ёлкин"), "0112345678", 1);
            },
            {"speciality", "spec_fullname"}),
        roundTrip<group, new_group>("group", kGroupTable, "gr_id",
                                    [] { return new_group(1700000000u, cp("Смена 'Б'"), 2); }),
        roundTrip<jt_speciality, new_jt_speciality>("jt_speciality", kSpecialityTable, "kod", [] {
            return new_jt_speciality(cp("Машинист"), cp("Машинист электровоза 'ВЛ-80'"), 5);
        }),
        roundTrip<knowledge_domain, knowledge_domain>("knowledge_domain", kKnowledgeDomainTable, "",
                                                      [] { return knowledge_domain(3, 44); }),
        roundTrip<section, new_section>("section", kSectionTable, "id", [] {
            return new_section(cp("Раздел 'Тормоза'"), cp("тормоза.rtf"), 1, 12, 2, 25, uuid32('a'), uuid32('b'));
        }),
        roundTrip<uuid_track, uuid_track>("uuid_track", kUuidTrackTable, "",
                                          [] { return uuid_track(uuid32('c'), uuid32('d')); }),
        roundTrip<quest_attributes, new_quest_attributes>("quest_attributes", kQuestAttributesTable,
                                                          "idcritical_complexity",
                                                          [] { return new_quest_attributes(4, 2, 3, 1, 3, 5, 6); }),
        roundTrip<context_help, context_help>("context_help", kContextHelpTable, "",
                                              [] { return context_help(4, 7, cp("Глава 'Сигналы'")); }),
        roundTrip<flash_clip, new_flash_clip>("flash_clip", kFlashClipTable, "flash_id",
                                              [] { return new_flash_clip(allBytes(), cp("ролик 'а'.swf"), 9); }),
        roundTrip<session, new_session>("session", kSessionTable, "id",
                                        [] { return new_session(12, 1700000000u, 1700003600u); }),
        roundTrip<learning, new_learning>("learning", kLearningTable, "id", [] {
            return new_learning(1700000000u, 1700003600u, cp("Учебник 'Путь'"), 3);
        }),
        roundTrip<assesment, new_assesment>("assesment", kAssesmentTable, "id", [] {
            return new_assesment(1700000000u, 1700000060u, 5, 20, 18, 0, 2, 1, 3, 4, 1, 3.25f, 4,
                                 cp("Хорошо, но 'медленно'"), 6, mysqlpp::sql_tinyint_unsigned(2));
        }),
        roundTrip<answer, new_answer>("answer", kAnswerTable, "id", [] {
            return new_answer(31, 4, 1, cp("второй 'ответ'"), cp("первый ответ"), 1, 0, 9, 1, 2, 1700000000u,
                              1700000042u, mysqlpp::sql_tinyint_unsigned(1));
        }),
        roundTrip<instructor_password, instructor_password>("instructor_password", kInstructorPasswordTable, "", [] {
            // the widest hash string the password library writes: 127 characters
            return instructor_password("$argon2id$" + std::string(117, 'x'));
        }),
        roundTrip<question_set, new_question_set>("question_set", kQuestionSetTable, "id",
                                                  [] { return new_question_set(0xC0C0C0u, 3, 5, 8, "v3.1"); }),
        roundTrip<question_item, new_question_item>("question_item", kQuestionItemTable, "id", [] {
            // make runs after the DELETE, so the header the item must name is stored in the same
            // case and its id is at hand.
            const auto infoId = insertRow(new_question_set(0xFFFFFFu, 1, 1, 2, "v3.1"), kQuestionSetTable);
            return new_question_item(allBytes(), static_cast<unsigned>(infoId), 1, 3);
        }),
    };
}

// Runs one RowCase body per instance inside the DbTest fixture.
class RowRoundTrip : public DbTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowRoundTrip, InsertedRowReadsBackUnchanged)
{
    GetParam().run();
}

// The generator names each instance after its case, e.g.
// Rows/RowRoundTrip.InsertedRowReadsBackUnchanged/card.
INSTANTIATE_TEST_SUITE_P(Rows, RowRoundTrip, ::testing::ValuesIn(rowCases()),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return info.param.name; });

// ---- rows of joined selects ----

class JoinedRows : public DbTest {};

// The speciality is inserted first so its returned kod can be stored in the student and the card;
// the selects then add speciality columns that only the structures' join-only members take.
TEST_F(JoinedRows, StudentAndCardTakeTheSpecialityNameFromTheJoin)
{
    const unsigned kod = static_cast<unsigned>(
        insertRow(new_jt_speciality(cp("Составитель"), cp("Составитель поездов 'А'"), 0), kSpecialityTable));
    const unsigned pupil = static_cast<unsigned>(
        insertRow(new_student(mysqlpp::DateTime(1990, 1, 2, 0, 0, 0), "", cp("Анна"), 0, "", "", kod, cp("Ли"), "", 0),
                  kStudentTable));
    const unsigned ticket =
        static_cast<unsigned>(insertRow(new_card(cp("Билет 1"), 0, 0, kod, 10, 0), kCardTable));

    std::vector<student> students;
    dbConnection()
        .query("SELECT m.*, s.spec_fullname, s.speciality FROM users m, spec_rec s WHERE m.is_deleted = 0 AND "
               "m.kod_spec = s.kod AND m.Pupil_ID = " +
               std::to_string(pupil))
        .storein(students);
    ASSERT_EQ(students.size(), 1u);
    EXPECT_EQ(students[0].Pupil_ID, pupil);
    EXPECT_EQ(students[0].Name, cp("Анна"));
    EXPECT_EQ(students[0].speciality, cp("Составитель"));
    EXPECT_EQ(students[0].spec_fullname, cp("Составитель поездов 'А'"));

    std::vector<card> cards;
    dbConnection()
        .query("SELECT m.*, s.speciality FROM BILET_REC m, SPEC_REC s WHERE m.spec_id = s.kod AND m.id = " +
               std::to_string(ticket))
        .storein(cards);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].id, ticket);
    EXPECT_EQ(cards[0].card_name, cp("Билет 1"));
    EXPECT_EQ(cards[0].speciality, cp("Составитель"));

    // without the join the speciality member stays empty
    std::vector<card> plain;
    dbConnection().query("SELECT * FROM bilet_rec WHERE id = " + std::to_string(ticket)).storein(plain);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].speciality, "");
}

TEST_F(JoinedRows, AssessmentResultKeepsItsOwnIdBesideTheTicketsId)
{
    // make the ticket's id differ from the assessment's, so a mix-up shows
    for (int i = 0; i < 3; ++i)
        insertRow(new_card("filler", 0, 0, 1, 1, 0), kCardTable);
    const unsigned ticket = static_cast<unsigned>(insertRow(new_card(cp("Билет 'К'"), 0, 0, 1, 10, 0), kCardTable));
    // The third argument is the ticket's id, which the row read back must report as bilet_id;
    // mysqlpp::null for the last member must read back as null.
    const unsigned kontr = static_cast<unsigned>(insertRow(
        new_assesment(100, 160, ticket, 10, 0, 0, 0, 0, 0, 0, 1, 0.0f, 0, "", 1, mysqlpp::null), kAssesmentTable));
    ASSERT_NE(kontr, ticket);

    std::vector<assesment_res> rows;
    // SELECT * over both tables returns an id column from each; the check below requires the
    // assessment's.
    dbConnection()
        .query("SELECT * FROM kontr_rec k, bilet_rec b WHERE k.id = " + std::to_string(kontr) +
               " AND k.bilet_id = b.id")
        .storein(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, kontr);
    EXPECT_EQ(rows[0].bilet_id, ticket);
    EXPECT_EQ(rows[0].card_name, cp("Билет 'К'"));
    EXPECT_TRUE(rows[0].use_book.is_null);
}

TEST_F(JoinedRows, AnswerResultTakesTheSectionName)
{
    const unsigned node = static_cast<unsigned>(
        insertRow(new_section(cp("Узел 'С'"), "", 0, -1, 0, 3, "", ""), kSectionTable));
    const unsigned kontr = 77;
    // 77 is never stored as an assessment; the select joins answers only to sections, and the
    // first argument is the section id read back as razdelID.
    insertRow(new_answer(node, 2, 1, "", cp("да"), 0, 0, kontr, 0, 1, 10, 20, mysqlpp::null), kAnswerTable);

    std::vector<answer_res> rows;
    dbConnection()
        .query("SELECT m.*, s.razdel FROM wopr_rec m, razdel_rec s WHERE m.id_kontr_rec = " + std::to_string(kontr) +
               " AND s.id = m.razdelID")
        .storein(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].razdel, cp("Узел 'С'"));
    EXPECT_EQ(rows[0].razdelID, node);
    EXPECT_EQ(rows[0].true_otvet, cp("да"));
    EXPECT_TRUE(rows[0].book_used.is_null);
}

TEST_F(JoinedRows, ClipNamesAndOneColumnRows)
{
    // Inserted as b then a, so ordering by flash_id must give b.swf first, showing the order is by
    // id and not by name.
    insertRow(new_flash_clip(mysqlpp::sql_blob("x", 1), "b.swf", 1), kFlashClipTable);
    insertRow(new_flash_clip(mysqlpp::sql_blob("y", 1), "a.swf", 2), kFlashClipTable);
    std::vector<flash_clip_names> names;
    dbConnection().query("SELECT m.flash_name FROM flash_rec m ORDER BY m.flash_id").storein(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].flash_name, "b.swf");
    EXPECT_EQ(names[1].flash_name, "a.swf");
    // selectRows also reads a one-member structure, giving both rows.
    EXPECT_EQ(selectRows<flash_clip_names>(kFlashClipTable).size(), 2u);

    // Three rows with two distinct parent values.
    for (unsigned parent : {40u, 30u, 40u})
        insertRow(new_section("n", "", 0, static_cast<int>(parent), 1, 0, "", ""), kSectionTable);
    // The set orders by parent_ids's own comparison and keeps one entry for the repeated 40, hence
    // two entries with 30 first.
    std::set<parent_ids> ids;
    // The alias makes the column carry the name of the structure's one member.
    dbConnection().query("SELECT id_parent AS id FROM razdel_rec WHERE id_parent > 0").storein(ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids.begin()->id, 30u);
    EXPECT_EQ(ids.rbegin()->id, 40u);
}

}  // namespace
