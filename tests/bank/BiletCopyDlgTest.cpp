/*
 * Checks the ticket copy dialog. The fixture stores three specialities and two sections: X is
 * listed by all three specialities and Y only by the third. ticket() stores a card for a
 * speciality with its sections and returns its id. The dialog offers only the specialities other
 * than the ticket's own that list every one of its sections. Each OK click copies the ticket into
 * the chosen speciality, and namesIn reads back the names stored there in id order.
 */
#include "bank/BiletCopyDlg.h"

#include "TicketEditorFixture.h"
#include "data/Card.h"
#include "shell/LangLibrary.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

using modal::Answer;

namespace {

class BiletCopyTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        SectionDbTest::SetUp();
        // Emptied first so that the combo can hold only S1 to S3.
        dbConnection().query("DELETE FROM spec_rec").execute();
        dbConnection()
            .query("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (1, 'S1', ''), (2, 'S2', ''), "
                   "(3, 'S3', '')")
            .execute();
        x = addSection("X", -1, 0, 5, "_db");
        y = addSection("Y", -1, 0, 5, "_db");
        // X is listed by all three, Y only by the third
        for (const auto& [spec, section] : {std::pair{1, x}, {2, x}, {3, x}, {3, y}})
            dbConnection()
                .query("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (" + std::to_string(spec) + ", " +
                       std::to_string(section) + ")")
                .execute();
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions
    // returning void.
    static int ticket(const char* name, int spec, std::vector<int> sections)
    {
        CCard card;
        CBiletRec rec;
        rec.card_name = name;
        rec.spec_id = spec;
        EXPECT_EQ(card.create(rec), 0);
        CardSectionRows rows;
        for (int s : sections)
            rows.emplace_back(s, "*");
        EXPECT_EQ(card.saveSections(rows), 0);
        return card.getId();
    }
    static QStringList entries(const CBiletCopyDlg& d)
    {
        QStringList out;
        for (int i = 0; i < d.specialities()->count(); ++i)
            out << d.specialities()->itemText(i);
        return out;
    }
    // The OK button is found by its object name "c1".
    static bool okEnabled(const CBiletCopyDlg& d) { return d.findChild<QAbstractButton*>("c1")->isEnabled(); }
    static std::string namesIn(int spec)
    {
        mysqlpp::StoreQueryResult r =
            dbConnection()
                .query("SELECT card_name FROM bilet_rec WHERE spec_id = " + std::to_string(spec) + " ORDER BY id")
                .store();
        std::string out;
        for (const auto& row : r)
            out += std::string(row[0].data(), row[0].length()) + ";";
        return out;
    }

    int x = 0, y = 0;
};

TEST_F(BiletCopyTest, OffersTheSpecialitiesHoldingTheSectionsLessTheTicketsOwn)
{
    // Ticket A of S1 holds only X. S2 and S3 both list X, and S1 is the ticket's own speciality,
    // so the combo offers S2 and S3 with nothing chosen.
    CBiletCopyDlg d(ticket("A", 1, {x}), nullptr);
    d.initDialog();
    EXPECT_EQ(entries(d), (QStringList{"S2", "S3"}));
    EXPECT_FALSE(okEnabled(d)) << "nothing chosen yet";
    ASSERT_NE(d.control<QLabel>(1318), nullptr);
    EXPECT_TRUE(d.control<QLabel>(1318)->isHidden()) << "nothing to explain";
    d.specialities()->setCurrentIndex(0);
    EXPECT_TRUE(okEnabled(d));

    // Ticket B of S3 holds X and Y. Only S3 lists Y, and S3 is the ticket's own, so nothing is
    // offered and label 1318 shows text 3161.
    CBiletCopyDlg only(ticket("B", 3, {x, y}), nullptr);
    only.initDialog();
    EXPECT_TRUE(entries(only).isEmpty());
    EXPECT_FALSE(okEnabled(only));
    EXPECT_FALSE(only.control<QLabel>(1318)->isHidden());
    EXPECT_EQ(only.control<QLabel>(1318)->text(), loadLangString(3161)) << "others list only some of them";
}

TEST_F(BiletCopyTest, TwoCopiesGetTheNameThenTheNumberedName)
{
    CBiletCopyDlg d(ticket("A", 1, {x}), nullptr);
    d.initDialog();
    d.specialities()->setCurrentIndex(0);
    for (int i = 0; i < 2; ++i) {
        modal::queueAnswer(Answer::button(loadLangString(197), IDOK));
        d.findChild<QAbstractButton*>("c1")->click();
    }
    // The first copy into S2 keeps the name "A"; the second, finding "A" already there, is stored
    // as "A(1)".
    EXPECT_EQ(namesIn(2), "A;A(1);");
    EXPECT_EQ(d.result(), 0) << "the dialog stays open";
}

TEST_F(BiletCopyTest, ARefusedInsertIsSaidAndLeavesNoPartialTicket)
{
    CBiletCopyDlg d(ticket("A", 1, {x}), nullptr);
    d.initDialog();
    d.specialities()->setCurrentIndex(0);
    {
        // The guard lives only for this one click. Box 2502 is expected, and S2 is left with no
        // ticket row at all.
        const RefusedSectionRows refused;
        modal::queueAnswer(Answer::button(loadLangString(2502), IDOK));
        d.findChild<QAbstractButton*>("c1")->click();
    }
    EXPECT_EQ(namesIn(2), "");
}

}  // namespace
