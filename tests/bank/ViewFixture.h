#pragma once

// Question view tests: a document shown by a real question view of 400 x 300 pixels, registered under
// a mode with a form of the test's choice (a stand-in examination or editor form, or none).

#include "BankFixture.h"

#include "bank/QuestForms.h"
#include "bank/ViewQuest.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

// The examination window's form as the view needs it.
class FakeExamForm : public QWidget, public IExamQuestForm {
public:
    QString text;
    int index = 0;
    int count = 0;
    int left = 0;
    QString answerText() const override { return text; }
    void showAnswerText(const QString& t) override { text = t; }
    int currentQuestionIndex() const override { return index; }
    int getQuestionCount() const override { return count; }
    int questionsLeft() const override { return left; }
};

// The question editor's form: records what the view asks of it.
class FakeEditorForm : public QWidget, public IQuestEditorForm {
public:
    std::vector<int> commands;
    int shows = 0;
    int replaces = 0;
    int insertClassRuns = 0;
    int insertClassResult = 2;  // IDCANCEL
    bool suppress = true;
    int selected = 0;
    int entries = 1;
    std::vector<int> selections;  // every selection, in order
    std::function<void(int)> onSelect;

    void setSuppressSaveEnable(bool value) override { suppress = value; }
    void runFormCommand(int id) override { commands.push_back(id); }
    void replaceQuestionBody() override { ++replaces; }
    void showCurrentQuestion() override { ++shows; }
    int runInsertClassDialog() override
    {
        ++insertClassRuns;
        return insertClassResult;
    }
    int selectedQuestionIndex() const override { return selected; }
    void selectQuestion(int index) override
    {
        selected = index;
        selections.push_back(index);
        if (onSelect)
            onSelect(index);
    }
    bool selectNextQuestion() override
    {
        if (selected + 1 >= entries)
            return false;
        selectQuestion(selected + 1);
        return true;
    }
};

class ViewQuestTest : public BankDbTest {
protected:
    void SetUp() override
    {
        BankDbTest::SetUp();
        doc = std::make_unique<CDocQuest>();
        questView = std::make_unique<CViewQuest>(doc.get());
        questView->resize(400 + 2 * questView->frameWidth(), 300 + 2 * questView->frameWidth());
        questView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        questView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        paneRegistry().setPane(paneRegistry().viewPanes, questView.get());
        paneRegistry().setPane(paneRegistry().formPanes, nullptr);
    }
    void TearDown() override
    {
        paneRegistry().setPane(paneRegistry().viewPanes, nullptr);
        paneRegistry().setPane(paneRegistry().formPanes, nullptr);
        questView.reset();
        doc.reset();
        BankDbTest::TearDown();
    }

    void useForm(QWidget* form) { paneRegistry().setPane(paneRegistry().formPanes, form); }

    // The viewport as the user sees it, after the queued scroll-range work has run.
    QImage grab()
    {
        questView->show();
        QCoreApplication::processEvents();
        QImage image = questView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCoreApplication::processEvents();
        return image;
    }

    std::unique_ptr<CDocQuest> doc;
    std::unique_ptr<CViewQuest> questView;
    FakeExamForm exam;
    FakeEditorForm editor;
};
