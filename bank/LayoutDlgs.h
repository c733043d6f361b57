#pragma once

// The question editor's small placement dialogs: the class of the objects new items embed (250)
// and the document's left margin and vertical gap (227).

#include "bank/archive/QuestArchive.h"
#include "shell/DialogBase.h"

class CDocQuest;
class CViewQuest;

// The insert class as the settings hold it: data1 is its 32-bit pattern (negative above 2^31),
// data2, data3 and data40..data47 unsigned.
ClassId readInsertClassSetting();
// 0, or 10 when it is not stored (then none of its parts is).
int storeInsertClassSetting(const ClassId& id);
// The kind the insert class dialog shows for a class: Flash and unknown classes give the fallback.
ClassId insertClassOrFallback(const ClassId& id);

class CEditorDlg : public CDialogBase {
    Q_OBJECT
public:
    CEditorDlg(CDocQuest& doc, QWidget* parent = nullptr);

    bool flashSwitch = false;
    QString programId;
    ClassId chosenClass{};

    // Our choice of a new item's kind among the non-Flash kinds (1015); its result.
    static std::function<int(QWidget* parent, ClassId& chosen)>& classChoice();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void switchFlash(bool on);
    void chooseClass();
    void showText();

    CDocQuest& m_doc;
};

class CRazdSettingsDlg : public CDialogBase {
    Q_OBJECT
public:
    // top and left from the view's document (top shows -stepY).
    explicit CRazdSettingsDlg(CViewQuest* view, QWidget* parent = nullptr);

    int top = 0;
    int left = 0;

protected:
    bool OnInitDialog() override;

private:
    void setLeft();
    void setTop();
    CDocQuest* prepare();

    CViewQuest* m_view;
};
