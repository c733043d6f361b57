#include "shell/VEZAdmin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class VEZAdminTest : public ::testing::Test {
protected:
    void SetUp() override { VEZAdmin::getInstance().resetForTests(); }
    void TearDown() override { VEZAdmin::getInstance().resetForTests(); }
};

// A parent dialog that writes what it was asked into a shared journal.
class Parent : public IParentDialog {
public:
    Parent(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal) {}
    void showDialog() override
    {
        m_journal.push_back("show " + m_name);
        if (onShow)
            onShow();
    }
    void hideDialog() override
    {
        m_journal.push_back("hide " + m_name);
        if (onHide)
            onHide();
    }
    std::function<void()> onShow, onHide;

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

}  // namespace

TEST_F(VEZAdminTest, WithoutASessionEveryForwarderGives60)
{
    VEZAdmin& a = VEZAdmin::getInstance();
    std::vector<CBiletRec> cards(2);
    std::vector<CKontrRec> kontr;
    std::vector<CQuestResultRow> answers;
    std::vector<CQuestionRec> questions;
    CUserRec user;
    CBiletRec card;
    CKontrRec kr;
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"closeSession", [&] { return a.closeSession(); }},
        {"getStudentData", [&] { return a.getStudentData(user); }},
        {"startAssesment", [&] { return a.startAssesment(1); }},
        {"checkAttestAttempts", [&] { return a.checkAttestAttempts(3); }},
        {"beginCard", [&] { return a.beginCard(3); }},
        {"getAvailableCards", [&] { return a.getAvailableCards(6, false, cards); }},
        {"getCurrentCardInfo", [&] { return a.getCurrentCardInfo(card); }},
        {"loadCurrentQuestionTexts", [&] { return a.loadCurrentQuestionTexts(questions); }},
        {"submitAnswer", [&] { return a.submitAnswer(CQuestResultRow()); }},
        {"saveAssesment", [&] { return a.saveAssesment(CKontrDetailRec()); }},
        {"closeAssesment", [&] { return a.closeAssesment(); }},
        {"getAssesments", [&] { return a.getAssesments(kontr); }},
        {"getLastAssesmentInfo", [&] { return a.getLastAssesmentInfo(kr); }},
        {"getLastCardInfo", [&] { return a.getLastCardInfo(card); }},
        {"collectLastAnswers", [&] { return a.collectLastAnswers(answers); }},
        {"startLearning", [&] { return a.startLearning("a", "b"); }},
        {"nextLearning", [&] { return a.nextLearning("a", "b"); }},
        {"stopLearning", [&] { return a.stopLearning(); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), 60) << name;
    EXPECT_TRUE(cards.empty());  // emptied even so
    EXPECT_EQ(a.getAssesmentMode(), 4);
    EXPECT_FALSE(a.hasSession());
}

TEST_F(VEZAdminTest, ParentDialogsHideAndShowInRegistrationOrder)
{
    VEZAdmin& a = VEZAdmin::getInstance();
    std::vector<std::string> journal;
    Parent p1("1", journal), p2("2", journal), p3("3", journal);
    a.registerParentDialog(&p1);
    a.registerParentDialog(nullptr);
    a.registerParentDialog(&p2);
    a.registerParentDialog(&p1);
    a.registerParentDialog(&p3);
    ASSERT_EQ(a.parentDialogs().size(), 4u);

    a.hideParentDialogs();
    EXPECT_EQ(journal, (std::vector<std::string>{"hide 1", "hide 2", "hide 1", "hide 3"}));

    // registered twice: only the first entry goes; an unknown one changes nothing
    a.unregisterParentDialog(&p1);
    Parent stranger("x", journal);
    a.unregisterParentDialog(&stranger);
    journal.clear();
    a.showParentDialogs();
    EXPECT_EQ(journal, (std::vector<std::string>{"show 2", "show 1", "show 3"}));
}

TEST_F(VEZAdminTest, ADialogThatUnregistersAnotherWhileHidingIsSafe)
{
    VEZAdmin& a = VEZAdmin::getInstance();
    std::vector<std::string> journal;
    auto p2 = std::make_unique<Parent>("2", journal);
    Parent p1("1", journal);
    // the first dialog closes the second (as a parent closing its child) while it hides
    p1.onHide = [&] {
        a.unregisterParentDialog(p2.get());
        p2.reset();
    };
    a.registerParentDialog(&p1);
    a.registerParentDialog(p2.get());
    a.hideParentDialogs();
    EXPECT_EQ(journal, std::vector<std::string>{"hide 1"});
    EXPECT_EQ(a.parentDialogs().size(), 1u);
}
