/*
 * Tests the dialog keyed "250", which chooses the object class an inserted object gets or switches
 * to embedding Flash instead. It also tests the helpers that store that class in settings, the
 * class chooser the dialog calls, and the layout dialog keyed "227" that sets the vertical gap and
 * left margin of every item. The chooser is replaced by a hook that counts its calls and answers
 * with choiceAnswer, or cancels when that is empty. This lets tests drive chooser button 1015
 * without a real dialog. Class settings are zeroed before and after each test.
 */
#include "bank/LayoutDlgs.h"

#include "ViewFixture.h"
#include "bank/QuestObject.h"
#include "data/SettingsStore.h"
#include "platform/qt/TextCodec.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

using modal::Answer;

namespace {

// The class the "250" dialog shows when the stored class is empty or is the Flash class.
const ClassId kFallback = makeClassId(0x73FDDC80, 0xAEA9, 0x101A, {0x98, 0xA7, 0x00, 0xAA, 0x00, 0x37, 0x49, 0x59});

class LayoutDlgsTest : public ViewQuestTest {
protected:
    void SetUp() override
    {
        ViewQuestTest::SetUp();
        clearClassSettings();
        // Any call made while choiceAnswer is empty returns IDCANCEL and leaves chosen untouched.
        CEditorDlg::classChoice() = [this](QWidget*, ClassId& chosen) {
            ++choices;
            if (!choiceAnswer)
                return int(IDCANCEL);
            chosen = *choiceAnswer;
            return int(IDOK);
        };
    }
    void TearDown() override
    {
        clearClassSettings();
        CEditorDlg::classChoice() = nullptr;
        ViewQuestTest::TearDown();
    }
    static void clearClassSettings()
    {
        setKeyInt(0, "nInsertFlashObject");
        for (const char* k : {"data1", "data2", "data3"})
            setKeyInt(0, k);
        for (int i = 0; i < 8; ++i)
            setKeyInt(0, "data4" + std::to_string(i));
    }
    static QString shownClass(QDialog& d)
    {
        // Control 1003 is the edit field that shows the program id of the chosen class.
        return static_cast<CDialogBase&>(d).control<QLineEdit>(1003)->text();
    }

    int choices = 0;
    std::optional<ClassId> choiceAnswer;
};

}  // namespace

TEST_F(LayoutDlgsTest, InsertClassSettingsKeepEveryBitOfTheClass)
{
    storeInsertClassSetting(flashClassId());  // data1 0xD27CDB6E: above 2^31
    // data1 is kept as a signed int, so this value reads back negative, yet readInsertClassSetting
    // must still restore every bit of it.
    EXPECT_LT(getKeyInt("data1"), 0);
    EXPECT_EQ(getKeyInt("data2"), 0xAE6D);
    EXPECT_EQ(getKeyInt("data47"), 0);
    EXPECT_EQ(getKeyInt("data41"), 0xB8);
    EXPECT_EQ(readInsertClassSetting(), flashClassId());
    storeInsertClassSetting(richTextClassId());
    EXPECT_EQ(readInsertClassSetting(), richTextClassId());
}

TEST_F(LayoutDlgsTest, FlashOrUnknownSettingsShowTheFallbackClass)
{
    // An empty ClassId and the Flash class are both shown as the fallback. Cancelling leaves the
    // stored setting exactly as it was.
    for (const ClassId& stored : {ClassId{}, flashClassId()}) {
        storeInsertClassSetting(stored);
        doc->insertFlash = false;
        CEditorDlg dialog(*doc);
        modal::queueAnswer(Answer::action("250", [](QDialog& d) {
            EXPECT_EQ(shownClass(d), toQString(programIdOf(kFallback)));
            // With insertFlash off, chooser button 1015 stays enabled.
            EXPECT_TRUE(static_cast<CDialogBase&>(d).control(1015)->isEnabled());
            click(d, IDCANCEL);
        }));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(readInsertClassSetting(), stored) << "cancel stores nothing";
    }
}

TEST_F(LayoutDlgsTest, SwitchingFlashOnStoresOnlyTheSwitch)
{
    storeInsertClassSetting(pictureClassId());
    doc->insertFlash = false;
    CEditorDlg dialog(*doc);
    modal::queueAnswer(Answer::action("250", [](QDialog& d) {
        EXPECT_EQ(shownClass(d), toQString(programIdOf(pictureClassId())));
        // Checkbox 1170 is the Flash switch. Turning it on disables the chooser and shows the
        // Flash class. OK then stores only nInsertFlashObject and keeps the stored picture class,
        // while the document takes the Flash class as its insert class.
        static_cast<CDialogBase&>(d).control<QCheckBox>(1170)->click();
        EXPECT_FALSE(static_cast<CDialogBase&>(d).control(1015)->isEnabled());
        EXPECT_EQ(shownClass(d), toQString(programIdOf(flashClassId())));
        click(d, IDOK);
    }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(getKeyInt("nInsertFlashObject"), 1);
    EXPECT_EQ(readInsertClassSetting(), pictureClassId());
    EXPECT_TRUE(doc->insertFlash);
    EXPECT_EQ(doc->insertClsid, flashClassId());
}

TEST_F(LayoutDlgsTest, ACancelledChoiceKeepsTheClassAndAChosenOneIsStored)
{
    setKeyInt(1, "nInsertFlashObject");
    storeInsertClassSetting(richTextClassId());
    // Loads Flash-on and the rich-text class into the document, so the dialog opens with the
    // chooser disabled.
    doc->readInsertObjectClsid();
    CEditorDlg dialog(*doc);
    modal::queueAnswer(Answer::action("250", [this](QDialog& d) {
        EXPECT_FALSE(static_cast<CDialogBase&>(d).control(1015)->isEnabled()) << "the document embeds Flash";
        static_cast<CDialogBase&>(d).control<QCheckBox>(1170)->click();  // off
        EXPECT_EQ(shownClass(d), toQString(programIdOf(richTextClassId())));
        // choiceAnswer is still empty here, so the hook cancels and rich text stays shown. The
        // next click, after choiceAnswer is set, shows the picture class, and choices counts both
        // calls.
        click(d, 1015);  // cancelled
        EXPECT_EQ(shownClass(d), toQString(programIdOf(richTextClassId())));
        choiceAnswer = pictureClassId();
        click(d, 1015);
        EXPECT_EQ(shownClass(d), toQString(programIdOf(pictureClassId())));
        click(d, IDOK);
    }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(choices, 2);
    EXPECT_EQ(getKeyInt("nInsertFlashObject"), 0);
    EXPECT_EQ(readInsertClassSetting(), pictureClassId());
    // Reading the settings back into the document confirms that OK stored Flash off and the
    // picture class.
    doc->readInsertObjectClsid();
    EXPECT_EQ(doc->insertClsid, pictureClassId());
}

TEST_F(LayoutDlgsTest, OurClassChoiceNamesItsKindsAndListsNoFlashKind)
{
    // With the hook cleared, classChoice() still yields a callable chooser: the dialog keyed
    // "class" with a list of kinds. This test answers it by picking row 1.
    CEditorDlg::classChoice() = nullptr;
    ClassId chosen = richTextClassId();
    modal::queueAnswer(Answer::action("class", [](QDialog& d) {
        auto* list = d.findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        // names a person reads, the program ids beside them
        EXPECT_EQ(entries, (QStringList{QStringLiteral("Форматированный текст (VEZ.RichText.1)"),
                                        QStringLiteral("Рисунок (VEZ.Picture.1)")}));
        list->setCurrentRow(1);
        d.done(IDOK);
    }));
    ASSERT_TRUE(CEditorDlg::classChoice());
    // The built-in chooser returns IDOK and writes the class of the picked row into chosen,
    // replacing the rich-text class passed in.
    EXPECT_EQ(CEditorDlg::classChoice()(nullptr, chosen), IDOK);
    EXPECT_EQ(chosen, pictureClassId());
}

TEST_F(LayoutDlgsTest, LayoutDialogShowsTheGapAndMovesEveryItem)
{
    add(*doc, 1, 0, 0, {5, -10}, {100, 40});
    add(*doc, 2, 0, 0, {70, -200}, {100, 40});
    // The two added items give a step of -30, asserted as a precondition. The dialog shows its
    // magnitude, 30, in spin 1112.
    ASSERT_EQ(doc->stepY, -30);
    doc->SetModifiedFlag(false);
    CRazdSettingsDlg dialog(questView.get());
    modal::queueAnswer(Answer::action("227", [this](QDialog& d) {
        auto& dlg = static_cast<CDialogBase&>(d);
        EXPECT_EQ(dlg.control<QSpinBox>(1112)->value(), 30);
        EXPECT_EQ(dlg.control<QSpinBox>(1111)->value(), doc->marginX);
        EXPECT_EQ(dlg.control<QSpinBox>(1111)->maximum(), 100);
        // Button 1114 applies the gap. Reapplying 30 leaves the document unmodified, while 45 sets
        // stepY to -45 and marks it modified.
        click(d, 1114);  // the same gap: nothing changes
        EXPECT_FALSE(doc->IsModified());
        dlg.control<QSpinBox>(1112)->setValue(45);
        click(d, 1114);
        EXPECT_EQ(doc->stepY, -45);
        EXPECT_TRUE(doc->IsModified());
        dlg.control<QSpinBox>(1111)->setValue(12);
        // Button 1115 applies spin 1111 to marginX and to every item's x, so both items, first at
        // 5 and 70, end at 12.
        click(d, 1115);
        click(d, 1);
    }));
    dialog.DoModal();
    EXPECT_EQ(doc->marginX, 12);
    for (const auto& item : doc->items())
        EXPECT_EQ(item->position.x, 12);
}
