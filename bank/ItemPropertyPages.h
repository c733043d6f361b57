#pragma once

// The item properties sheet of the question view: placement of the current question's items
// (243) and the item's activation (242).

#include "shell/VEZPropertySheet.h"

class CViewQuest;
class CQuestClientItem;

class CObjPage1Dlg : public CSettingsPage {
    Q_OBJECT
public:
    explicit CObjPage1Dlg(QWidget* parent = nullptr);
    int activation = 0;
    bool apply() override;

protected:
    void onInitialise() override;
};

class CObjPage2Dlg : public CSettingsPage {
    Q_OBJECT
public:
    CObjPage2Dlg(CViewQuest* view, int questNum, QWidget* parent = nullptr);

protected:
    void onInitialise() override;

private:
    void place(int button);

    CViewQuest* m_view;
    int m_questNum;
};

// The sheet for the item, pages 243 then 242; OK writes the activation into the item.
bool runItemPropertiesSheet(CViewQuest& view, CQuestClientItem& item);
// Makes the question view's properties command open the sheet.
void installItemPropertiesSheet();
