// Dialogs that store what the user typed, each refused by a trigger on the real server: the dialog
// says so and stays open with the typed values, and nothing of what was typed is stored.

#include "ExamDbFixture.h"

#include "data/Rating.h"
#include "data/Report.h"
#include "exam/ProtocolDlgs.h"
#include "exam/RatingDlg.h"
#include "exam/RegDlg.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/TextCodec.h"
#include "shell/BiletCtrl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

using modal::Answer;

namespace {

constexpr int kTextRefusedNothingStored = 2601;

// A trigger that refuses one kind of write on a table, for the rows the condition holds for.
class Refusal {
public:
    Refusal(const std::string& table, const std::string& event, const std::string& when)
    {
        vez::test::TestServer::instance().adminSql(
            "USE vezdm_db;\nDELIMITER //\nCREATE TRIGGER refused_store BEFORE " + event + " ON " + table +
            " FOR EACH ROW BEGIN IF " + when + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; "
            "END//\nDELIMITER ;\n");
    }
    ~Refusal() { vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refused_store;\n"); }
    Refusal(const Refusal&) = delete;
    Refusal& operator=(const Refusal&) = delete;
};

QLineEdit* edit(QDialog& d, int id)
{
    return d.findChild<QLineEdit*>(QStringLiteral("c%1").arg(id));
}

// Types the texts into the edits, presses OK, expects the refusal's message and the dialog still
// open with the typed texts, then cancels.
void typeAndExpectRefusal(QDialog& d, const std::vector<std::pair<int, QString>>& typed)
{
    for (const auto& [id, text] : typed)
        edit(d, id)->setText(text);
    modal::queueAnswer(Answer::button(loadLangString(kTextRefusedNothingStored), IDOK));
    d.findChild<QPushButton*>("c1")->click();
    EXPECT_TRUE(d.isVisible()) << "closed as if saved";
    for (const auto& [id, text] : typed)
        EXPECT_EQ(edit(d, id)->text(), text) << id;
    d.findChild<QPushButton*>("c2")->click();
}

class RefusedStoreTest : public ExamDbTest {
protected:
    // A stored attestation of the student with the remark "old" and mark 3; its id.
    static int storedAttestation(int pupil, int ticket)
    {
        execStatement("INSERT INTO time_rec (man_id, tnach, tcon) VALUES (" + std::to_string(pupil) +
                      ", 1700000000, 1700000600)");
        const long long session = sesstest::lastId();
        execStatement("INSERT INTO kontr_rec (tknach, tkkon, bilet_id, woprocow, otwetow, regim, ocenka, "
                      "prepod_remark, id_time_rec) VALUES (1700000010, 1700000100, " +
                      std::to_string(ticket) + ", 2, 2, 1, 3, 'old', " + std::to_string(session) + ")");
        return static_cast<int>(sesstest::lastId());
    }
};

}  // namespace

TEST_F(RefusedStoreTest, ARefusedStoreKeepsTheDialogOpenWithWhatWasTyped)
{
    const int kod = speciality("SP");
    const int pupil = student(cp(u8"Иванов"), kod, "1");  // no valid personnel number yet
    const int ticket = sesstest::addTicket(kod, 2, 2).ticket;
    const int run = storedAttestation(pupil, ticket);
    ASSERT_EQ(CRating().setCoefficients({0.1, 0.2, 0.3, 0.4, 0.5}), 0);
    const auto coefficients = [] {
        loadKeyValues();
        std::string all;
        for (const char* key : {"k_err", "k_help", "k_text", "k_cod", "k_book"})
            all += getKeyString(key) + ' ';
        return all;
    };
    const std::string storedCoefficients = coefficients();
    const auto mark = [run] {
        return column("SELECT CONCAT(ocenka, '/', prepod_remark) FROM kontr_rec WHERE id = " + std::to_string(run));
    };
    const auto inn = [pupil] { return column("SELECT Inn FROM users WHERE Pupil_ID = " + std::to_string(pupil)); };

    const struct {
        const char* what;
        const char* table;
        const char* event;
        const char* when;
        std::function<void()> run;
    } cases[] = {
        {"mark and remark of a stored run", "kontr_rec", "UPDATE", "TRUE",
         [&] {
             CReport report;
             ASSERT_EQ(report.loadPerson(pupil), 0);
             ASSERT_EQ(report.loadControl(run), 0);
             CContrDetalDlg protocol(report);
             ASSERT_TRUE(protocol.initDialog());
             modal::queueAnswer(Answer::action("215", [](QDialog& d) {
                 typeAndExpectRefusal(d, {{1003, "5"}, {1004, QStringLiteral("Повторить раздел")}});
             }));
             click(protocol, 1015);
             const CListCtrl& rows = *protocol.list();
             for (int r = 0; r < rows.GetItemCount(); ++r)
                 if (rows.GetItemText(r, 0).startsWith(QStringLiteral("Замечание")))
                     EXPECT_EQ(rows.GetItemText(r, 1), "old");
         }},
        {"every rating coefficient", "keyvalue_rec", "UPDATE", "TRUE",
         [] {
             modal::queueAnswer(Answer::action("108", [](QDialog& d) {
                 typeAndExpectRefusal(d, {{1004, "0.9"}, {1005, "0.8"}, {1033, "0.7"}, {1034, "0.6"}, {1035, "1"}});
             }));
             openRatingDialog();
         }},
        {"the last rating coefficient only", "keyvalue_rec", "UPDATE", "NEW.key_name = 'k_book'",
         [] {
             modal::queueAnswer(Answer::action("108", [](QDialog& d) {
                 typeAndExpectRefusal(d, {{1004, "0.9"}, {1035, "1"}});
             }));
             openRatingDialog();
         }},
        {"personnel number at sign-in", "users", "UPDATE", "TRUE",
         [] {
             modal::queueAnswer(Answer::action("600", [](QDialog& d) {
                 d.findChild<QComboBox*>("c1011")->setCurrentIndex(2);
                 typeAndExpectRefusal(d, {{1003, "87654321"}});
             }));
             CRegDlg signIn;
             ASSERT_TRUE(signIn.initDialog());
             signIn.studentList()->selectRow(0);
             click(signIn, IDOK);
             EXPECT_NE(signIn.result(), IDOK);
             EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Refusal refuse(c.table, c.event, c.when);
            vez::test::CerrCapture quiet;
            c.run();
        }
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(mark(), "3/old");
        EXPECT_EQ(coefficients(), storedCoefficients);
        EXPECT_EQ(inn(), "1");
    }
}
