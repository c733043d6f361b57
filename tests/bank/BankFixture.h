#pragma once

// Question bank tests: the shell's database fixture (Russian library in use, nobody logged in),
// a question view and form registered under a mode, and items made by hand.

#include "shell/ShellDbFixture.h"

#include "bank/ComboEditer.h"
#include "bank/DocQuest.h"
#include "bank/LayoutDlgs.h"
#include "bank/QuestClientItem.h"
#include "bank/QuestObject.h"
#include "data/DataCall.h"
#include "data/Instructor.h"
#include "data/SettingsStore.h"
#include "shell/PaneRegistry.h"

#include <QWidget>

#include <memory>

// The question editor's form as the document sees it; its save can be told to fail.
class StandInForm : public QWidget, public IQuestSaveForm, public CComboEditer {
public:
    bool checkResult = true;
    bool saveResult = true;
    int checks = 0;
    int saves = 0;
    QStringList combo;
    bool checkQuestionItems() override
    {
        ++checks;
        return checkResult;
    }
    bool saveQuestion() override
    {
        ++saves;
        return saveResult;
    }
    void addComboString(const QString& text) override { combo << text; }
};

// An item of doc with its question, kind, variant count, place and size.
inline CQuestClientItem* addItem(CDocQuest& doc, int questNum, int kind, int number, QuestPoint at, QuestSize size)
{
    auto item = std::make_unique<CQuestClientItem>(&doc);
    item->questNum = questNum;
    item->kind = kind;
    item->variantCount = number;
    item->position = at;
    item->contentSize = size;
    return doc.addItem(std::move(item));
}

class BankDbTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        paneRegistry().setCurrentMode(CPaneRegistry::kQuestionEditing);
        paneRegistry().setPane(paneRegistry().viewPanes, &view);
        paneRegistry().setPane(paneRegistry().formPanes, &form);
        CInstructor::getInstance().loggedIn = false;
    }
    void TearDown() override
    {
        CInstructor::getInstance().loggedIn = false;
        paneRegistry().setPane(paneRegistry().viewPanes, nullptr);
        paneRegistry().setPane(paneRegistry().formPanes, nullptr);
        paneRegistry().setCurrentMode(0);
        ShellDbTest::TearDown();
    }

    // An item of doc with its roles and rectangle.
    // No nodes or questions stored; new items are rich texts.
    static void emptyQuestionBank()
    {
        for (const char* table : {"razdel_rec", "file_info", "help_rec", "critical_complexity_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        setKeyInt(0, "nInsertFlashObject");
        storeInsertClassSetting(richTextClassId());
    }

    static CQuestClientItem* add(CDocQuest& doc, int questNum, int kind, int number, QuestPoint at, QuestSize size)
    {
        return addItem(doc, questNum, kind, number, at, size);
    }

    QWidget view;
    StandInForm form;
};
