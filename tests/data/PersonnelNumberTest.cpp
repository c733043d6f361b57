/*
 * Checks the personnel number helpers: a fixed table of sixteen roads mapped both ways between
 * names and two-digit codes, validation of ten-digit numbers, and splitting a number into a road
 * name and the rest. It also checks reading, writing and uniqueness tests of the stored number
 * through the StudentDbTest fixture. Some tests close or kill the database link to show that each
 * call checks the connection once and reconnects by itself. The tests that break the global link
 * restore it at their end, so later tests run against a live connection.
 */
#include "StudentFixture.h"

#include "data/PersonnelNumber.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

using namespace studtest;

namespace {

// Codes start at 1 and the table at index 0, so code 1 reads index 0. at() throws for a code
// outside 1..16, so a wrong code fails the test rather than reading past the table.
std::string road(int code)
{
    return roadTable().at(static_cast<size_t>(code - 1)).name;
}

}  // namespace

TEST(RoadTable, SixteenRoadsCodedOneToSixteenInOrder)
{
    const auto& table = roadTable();
    ASSERT_EQ(table.size(), 16u);
    const std::string suffix = cp(u8" ж.д.");
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].code, static_cast<int>(i + 1));
        // The length is asserted first so that substr below never gets a start position past the
        // name, which would throw.
        ASSERT_GT(table[i].name.size(), suffix.size());
        EXPECT_EQ(table[i].name.substr(table[i].name.size() - suffix.size()), suffix) << i;
    }
    EXPECT_EQ(road(1), cp(u8"Октябрьская ж.д."));
    EXPECT_EQ(road(6), cp(u8"Северо-Кавказская ж.д."));
    EXPECT_EQ(road(16), cp(u8"Дальневосточная ж.д."));
}

TEST(RoadTable, NamesInTheirOrder)
{
    const char* const names[] = {
        u8"Октябрьская",   u8"Калининградская",   u8"Московская",    u8"Горьковская",
        u8"Северная",      u8"Северо-Кавказская", u8"Юго-Восточная", u8"Приволжская",
        u8"Куйбышевская",  u8"Свердловская",      u8"Южно-Уральская", u8"Западно-Сибирская",
        u8"Красноярская",  u8"Восточно-Сибирская", u8"Забайкальская", u8"Дальневосточная",
    };
    ASSERT_EQ(roadTable().size(), std::size(names));
    for (int code = 1; code <= 16; ++code) {
        const std::string name = cp(names[code - 1]) + cp(u8" ж.д.");
        EXPECT_EQ(road(code), name) << code;
        // each name leads to its code and back
        char twoDigits[3] = {static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10), '\0'};
        EXPECT_EQ(roadCodeFromName(name), twoDigits) << code;
        EXPECT_EQ(roadNameFromCode(twoDigits), name) << code;
    }
}

TEST(PersonnelNumber, ValidityIsTenDecimalDigits)
{
    // Only exactly ten digit characters pass. The case built with an explicit length keeps its NUL
    // byte and is ten characters long, so only the character check can reject it.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"0112345678", true},
        {"9912345678", true},  // no road 99, still valid
        {"0000000000", true},
        {"011234567", false},
        {"01123456789", false},
        {"01123a5678", false},
        {"01 2345678", false},
        {" 112345678", false},
        {"+112345678", false},
        {"", false},
        {std::string("01234\0" "6789", 10), false},
        {cp(u8"01234567Ж9"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidInn(c.text), c.valid) << '"' << c.text << '"';
}

TEST(PersonnelNumber, RoadCodeFromName)
{
    EXPECT_EQ(roadCodeFromName(road(3)), "03");
    EXPECT_EQ(roadCodeFromName(road(16)), "16");
    EXPECT_EQ(roadCodeFromName(road(1)), "01");
    EXPECT_EQ(roadCodeFromName(cp(u8"московская ж.д.")), "");  // names match exactly
    EXPECT_EQ(roadCodeFromName(""), "");
    EXPECT_EQ(roadCodeFromName("Moscow"), "");
}

TEST(PersonnelNumber, RoadNameFromCodeReadsTheLeadingNumber)
{
    // The expected answers follow a leading-number parse. Leading blanks and a plus sign are
    // skipped and trailing text is ignored ("7x" gives road 7). Text that does not start with a
    // number, 0, negative values, values from 17 up and a number too long for an int give no road.
    const struct {
        std::string text;
        int code;  // 0: no road
    } cases[] = {
        {"07", 7}, {" 7", 7}, {"\t7", 7}, {"+7", 7}, {"7x", 7}, {"16", 16}, {"01", 1},
        {"00", 0}, {"ab", 0}, {"", 0},    {"-1", 0}, {"17", 0}, {"99", 0},  {"x7", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roadNameFromCode(c.text), c.code ? road(c.code) : std::string()) << '"' << c.text << '"';
}

// splitInn appends and does not clear the vector, so "kept" stays at index 0. The first two
// characters pick the road name and the remaining eight follow. An unknown code adds an empty
// name, and a too-short input adds two empty strings.
TEST(PersonnelNumber, SplitAppendsRoadNameAndTheRest)
{
    std::vector<std::string> out{"kept"};
    splitInn(out, "1612345678");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "kept");
    EXPECT_EQ(out[1], road(16));
    EXPECT_EQ(out[2], "12345678");

    std::vector<std::string> unknown;
    splitInn(unknown, "9912345678");
    EXPECT_EQ(unknown, (std::vector<std::string>{"", "12345678"}));

    std::vector<std::string> shortOne;  // callers pass valid numbers; a short one must not throw
    splitInn(shortOne, "0");
    EXPECT_EQ(shortOne, (std::vector<std::string>{"", ""}));
}

class PersonnelNumberDb : public StudentDbTest {};

// Deleted students stay readable and writable by id, but only students not deleted hold a number
// for the uniqueness check. An id with no row reads as "", and an empty number is never unique.
TEST_F(PersonnelNumberDb, ReadWriteAndUniqueness)
{
    CUserRec live = person("Live", "A", "B", kDriver);
    live.Inn = "0112345678";
    const int liveId = insert(live);
    CUserRec gone = person("Gone", "A", "B", kDriver);
    gone.Inn = "0287654321";
    const int goneId = insert(gone);
    ASSERT_EQ(deleteStudent(goneId), 0);

    EXPECT_EQ(getPupilInn(liveId), "0112345678");
    EXPECT_EQ(getPupilInn(goneId), "0287654321");  // deleted rows are read too
    EXPECT_EQ(getPupilInn(goneId + 100), "");

    EXPECT_FALSE(isInnUnique("0112345678"));
    EXPECT_TRUE(isInnUnique("0287654321"));  // held only by a deleted student
    EXPECT_TRUE(isInnUnique("0300000000"));
    EXPECT_FALSE(isInnUnique(""));
    // The quotes stay part of the value, so the check compares the whole text and finds no match.
    EXPECT_TRUE(isInnUnique("01' OR '1'='1"));

    EXPECT_TRUE(setPupilInn(goneId, "1600000001"));  // deleted rows are written too
    EXPECT_EQ(getPupilInn(goneId), "1600000001");
    EXPECT_TRUE(setPupilInn(liveId, "a'b\\c"));
    EXPECT_EQ(getPupilInn(liveId), "a'b\\c");
}

TEST_F(PersonnelNumberDb, IdBelowOneRunsNoQueryAndFailuresGiveTheirAnswers)
{
    // The counter records each connection check. With the link closed, ids below 1 and an empty
    // number are answered at once, with no check and no error line.
    CheckCounter counter;
    counter.install();
    dbConnection().close();
    {
        vez::test::CerrCapture err;
        EXPECT_EQ(getPupilInn(0), "");
        EXPECT_EQ(getPupilInn(-3), "");
        EXPECT_EQ(counter.calls, 0);
        EXPECT_EQ(err.errorLines(), 0);
        EXPECT_FALSE(isInnUnique(""));
        EXPECT_EQ(counter.calls, 0);

        // Each of these three calls checks the connection once and writes one error line. The read
        // gives "", and the write and the uniqueness test give false.
        EXPECT_EQ(getPupilInn(1), "");
        EXPECT_FALSE(setPupilInn(1, "0112345678"));
        EXPECT_FALSE(isInnUnique("0112345678"));
        EXPECT_EQ(err.errorLines(), 3) << err.text();
    }
    EXPECT_EQ(counter.calls, 3);  // once per call, though both its ping and its statement failed
    // Reconnects the global link that was closed above, so the following tests have a working
    // connection.
    vez::test::TestServer::instance().connectGlobal();
}

TEST_F(PersonnelNumberDb, ATimedOutLinkIsPingedBackBeforeTheRead)
{
    CUserRec live = person("Live", "A", "B", kDriver);
    live.Inn = "0512345678";
    const int id = insert(live);
    // The server-side connection id is noted before the link is killed from a second connection. A
    // different id afterwards shows that the call reconnected rather than failing.
    const long long thread = number("SELECT CONNECTION_ID()");
    auto other = vez::test::TestServer::instance().secondConnection();
    killConnection(*other, thread);
    // the ping reconnects, so the stored number is read instead of reading as none
    EXPECT_EQ(getPupilInn(id), "0512345678");
    EXPECT_NE(number("SELECT CONNECTION_ID()"), thread);
}

TEST_F(PersonnelNumberDb, TheWriteAndTheUniquenessCheckPingALostLinkBack)
{
    CUserRec live = person("Live", "A", "B", kDriver);
    live.Inn = "0512345678";
    const int id = insert(live);
    // Each case kills the current link first, so every call must recover on its own. The write
    // changes the stored number to 0612345678, which the second case then finds held.
    const struct {
        const char* what;
        std::function<bool()> callAnswersRight;
    } cases[] = {
        {"setPupilInn", [&] { return setPupilInn(id, "0612345678") && getPupilInn(id) == "0612345678"; }},
        {"isInnUnique held", [&] { return !isInnUnique("0612345678"); }},
        {"isInnUnique free", [&] { return isInnUnique("0700000000"); }},
    };
    auto other = vez::test::TestServer::instance().secondConnection();
    for (const auto& c : cases) {
        const long long thread = number("SELECT CONNECTION_ID()");
        killConnection(*other, thread);
        vez::test::CerrCapture err;
        EXPECT_TRUE(c.callAnswersRight()) << c.what;
        EXPECT_EQ(err.errorLines(), 0) << c.what << ": " << err.text();
        EXPECT_NE(number("SELECT CONNECTION_ID()"), thread) << c.what;
    }
}

// The check asks the database the program is connected to, whatever its name.
TEST_F(PersonnelNumberDb, UniquenessIsAskedOfTheConnectedDatabase)
{
    // Builds a second database with the same users layout, holding one row with 0999999999, and
    // grants the test account access to it.
    vez::test::TestServer& server = vez::test::TestServer::instance();
    server.adminSql("DROP DATABASE IF EXISTS vezdm_other;\nCREATE DATABASE vezdm_other CHARACTER SET cp1251;\n"
                    "CREATE TABLE vezdm_other.users LIKE vezdm_db.users;\n"
                    "INSERT INTO vezdm_other.users (Surname, Inn) VALUES ('Other', '0999999999');\n"
                    "GRANT ALL PRIVILEGES ON vezdm_other.* TO 'rlpht'@'%';\n"
                    "GRANT ALL PRIVILEGES ON vezdm_other.* TO 'rlpht'@'localhost';\n");
    execStatement("USE vezdm_other");
    // The answer is kept and checked only after the session is back on vezdm_db and the extra
    // database is dropped. false here and true below show that the query reads whichever database
    // the session uses.
    const bool otherUnique = isInnUnique("0999999999");
    execStatement("USE vezdm_db");
    server.adminSql("DROP DATABASE vezdm_other;\n");
    EXPECT_FALSE(otherUnique);
    EXPECT_TRUE(isInnUnique("0999999999"));
}
