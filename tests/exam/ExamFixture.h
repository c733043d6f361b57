#pragma once

// Examination window tests: the main frame with the examination window's opener, a signed-in
// student with a ticket over a section whose stored document holds each question with its key,
// a text and a hint, and a clock the test moves.

#include "../shell/ShellDbFixture.h"
#include "data/SessionFixture.h"

#include "bank/DocQuest.h"
#include "bank/QuestObject.h"
#include "data/DataHooks.h"
#include "data/Instructor.h"
#include "data/Rating.h"
#include "data/Report.h"
#include "exam/ControlFormView.h"
#include "exam/ControlFrame.h"
#include "exam/ExamWindows.h"
#include "exam/ProtocolDlgs.h"
#include "exam/StatReport.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/TextCodec.h"
#include "shell/DocTemplates.h"
#include "shell/ExamState.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"
#include "shell/SplashWnd.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace examtest {

using modal::Answer;

constexpr std::int64_t kStart = 1700000000;

// Texts of the boxes the run shows.
inline const QString kRight = QStringLiteral("Правильно!");
inline const QString kWrong = QStringLiteral("Неправильно. Попробуйте");
inline const QString kTimeOver = QStringLiteral("Время на билет истекло");
inline const QString kProtocol = QStringLiteral("201");

// A statistics loader of count answers of one long name each: a print of many pages.
inline StatisticsLoader longStatistics(int count)
{
    return [count](std::vector<CAnswerStatRow>& rows, const StatisticsProgress&) {
        const CSharedText text(fromQString(QString::fromUtf8("Константинов Александр Владимирович")));
        for (int i = 0; i < count; ++i) {
            CAnswerStatRow r;
            r.Pupil_ID = 1 + i;
            r.student = r.group = r.speciality = text;
            r.answerStart = kStart + i;
            r.question = std::to_string(100 + i % 50) + " : " + std::to_string(i % 40);
            rows.push_back(r);
        }
        return 0;
    };
}

// The protocol list's value of the first row whose caption starts with caption; "<none>".
inline std::string protocolValue(CListCtrl& list, const QString& caption)
{
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, 0).startsWith(caption))
            return list.GetItemText(r, 1).toStdString();
    return "<none>";
}

class ExamTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        sesstest::emptyTables();
        execStatement("DELETE FROM file_data");
        execStatement("DELETE FROM file_info");
        loadKeyValues();
        setUnnamedGroupDisplayName("\xC1\xE5\xE7 \xE3\xF0\xF3\xEF\xEF\xFB");
        now = kStart;
        CExamClock::setSource([this] { return now; });
        CSplashWnd::enableSplash(false);
        registerDocTemplates();
        frame = std::make_unique<CMainFrame>(nullptr, false);
        ASSERT_TRUE(frame->create());
        clearFrameSetups();
        registerExamWindows();
        runFrameSetups(*frame);
        frame->updateCommands();
        paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
    }
    void TearDown() override
    {
        flush();
        frame.reset();
        clearFrameSetups();
        clearDocTemplates();
        CExamClock::setSource({});
        CSplashWnd::enableSplash(true);
        paneRegistry().formPanes.clear();
        paneRegistry().viewPanes.clear();
        paneRegistry().setCurrentMode(0);
        sesstest::resetServerClock();
        resetDataHooks();
        ShellDbTest::TearDown();
    }

    // A section of n questions, question q keyed "q" (or keys[q-1]), with text and hint items;
    // documentQuestions < n stores fewer questions than the section counts.
    sesstest::TicketRows makeTicket(int n, int countVopr, int timeLimit = 0, bool simulator = false, bool control = false,
                                    int documentQuestions = -1, const std::string& name = "Ticket")
    {
        pupil = sesstest::addStudent();
        sesstest::TicketRows rows = sesstest::addTicket(sesstest::specOf(pupil), n, countVopr, simulator, control, name);
        execStatement("UPDATE bilet_rec SET time_limit = " + std::to_string(timeLimit) +
                      " WHERE id = " + std::to_string(rows.ticket));
        storeDocument(rows.section, documentQuestions < 0 ? n : documentQuestions);
        return rows;
    }

    // Every body offers what extras says (1 text, 2 hint, 3 both) and counts variants answer
    // variants (0: the answer is any number); the text and hint items are there.
    static void storeDocument(int section, int questions, int extras = 3, int variants = 0)
    {
        CDocQuest doc;
        for (int q = 1; q <= questions; ++q) {
            const int base = -400 * (q - 1);
            addItem(doc, q, 0, base, std::to_string(q), extras)->variantCount = variants;
            addItem(doc, q, 2, base - 100, std::string(), 0);
            addItem(doc, q, 3, base - 200, std::string(), 0);
        }
        ASSERT_EQ(doc.saveToDb(section), 0);
    }

    static CQuestClientItem* addItem(CDocQuest& doc, int questNum, int kind, int y, const std::string& key, int extras)
    {
        auto item = std::make_unique<CQuestClientItem>(&doc);
        item->questNum = questNum;
        item->kind = kind;
        item->answerKey = key;
        item->extras = extras;
        item->position = {10, y};
        item->contentSize = {300, -80};
        auto text = std::make_unique<CRichTextObject>(richTextClassId());
        text->setHtml(QStringLiteral("<p>Вопрос %1, вид %2</p>").arg(questNum).arg(kind));
        item->setObject(std::move(text));
        CQuestClientItem* added = item.get();
        doc.addItem(std::move(item));
        return added;
    }

    // Session, run kind and ticket begun (the ticket chosen `choosing` seconds after the kind), then
    // the window opened; null when the run was refused.
    CControlFrame* open(int runKind, int ticket, std::int64_t choosing = 0)
    {
        VEZAdmin& a = VEZAdmin::getInstance();
        sesstest::setServerClock(now);
        EXPECT_EQ(a.openSession(pupil), 0);
        EXPECT_EQ(a.startAssesment(runKind), 0);
        now += choosing;
        sesstest::setServerClock(now);  // the run's row starts where the window's clock does
        EXPECT_EQ(a.beginCard(ticket), 0);
        window = qobject_cast<CControlFrame*>(getDocTemplate(doctemplate::Examination)->openDocumentFile());
        return window;
    }

    CControlFormView& form() { return *window->form(); }

    // The key of the question shown.
    std::string key()
    {
        CDocQuest* doc = form().document();
        return doc && doc->currentItem ? doc->currentItem->answerKey : std::string();
    }

    // Types the answer and checks it.
    void answer(const std::string& text)
    {
        form().showAnswerText(QString::fromStdString(text));
        form().checkAnswer();
    }

    // Deleted windows go.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The protocol's answer: reads the list into rows, then OK.
    void expectProtocol()
    {
        modal::queueAnswer(Answer::action(kProtocol, [this](QDialog& d) {
            auto& p = static_cast<CContrOtchetDlg&>(d);
            protocol.clear();
            if (CListCtrl* l = p.list())
                for (int r = 0; r < l->GetItemCount(); ++r)
                    protocol.emplace_back(l->GetItemText(r, 0), l->GetItemText(r, 1));
            d.done(IDOK);
        }));
    }
    std::string protocolRow(const QString& caption) const
    {
        for (const auto& [c, v] : protocol)
            if (c.startsWith(caption))
                return v.toStdString();
        return "<none>";
    }

    static long long count(const std::string& where) { return sesstest::number("SELECT COUNT(*) FROM " + where); }

    // The question viewer over a stored run of the ticket (one answer, to question 2 of the
    // section), opened as the results open it: the run read into the instructor's report first.
    void openStoredRunViewer(int ticket, int section)
    {
        execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, bilet_id, is_deleted) VALUES (100, 1, 0, " +
                      std::to_string(ticket) + ", 0)");
        execStatement("INSERT INTO wopr_rec (id_kontr_rec, razdelID, wopros, true_error, true_otvet, error_otvet) "
                      "VALUES (100, " + std::to_string(section) + ", 2, 0, '2', '1')");
        CReport* report = CInstructor::getInstance().getReport();
        EXPECT_EQ(report->createFilter(), 0);
        EXPECT_EQ(report->loadPerson(pupil), 0);
        EXPECT_EQ(report->loadControl(100), 0);
        openVoprForm();
    }

    std::int64_t now = kStart;
    int pupil = 0;
    std::unique_ptr<CMainFrame> frame;
    QPointer<CControlFrame> window;
    std::vector<std::pair<QString, QString>> protocol;
};

}  // namespace examtest
