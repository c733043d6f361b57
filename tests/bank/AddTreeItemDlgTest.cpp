/*
 * Checks the tree item dialog in two ways. First, a table checks which kind controls each mode
 * sets through treeItemModeControls. Second, full dialog runs check name checking, the section and
 * question switches, and the file switch. NameTree stands in for the tree: it records every name
 * the dialog looks up and matches names without regard to case. Each dialog test queues an answer
 * keyed "134" that runs inside DoModal once the dialog shows. The answer types text, clicks
 * controls by id and checks their state. The test then checks DoModal's result and the dialog's
 * fields. The last test enters through the installed tree-item entry instead, and nests a second
 * answer for the file dialog.
 */
#include "bank/AddTreeItemDlg.h"

#include "BankFixture.h"
#include "bank/TreeBase.h"
#include "bank/TreeItemDialog.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QRadioButton>

using modal::Answer;

TEST(TreeItemModes, EachModeSetsTheKindControls)
{
    // Each row gives a mode, the in-use flag and the kind passed in, followed by the control state
    // expected back. For mode 0 both rows expect kind -1 whatever kind was passed, with the kind
    // control still enabled.
    struct Case {
        int mode;
        bool inUse;
        int kind;
        int forcedKind;
        bool kindEnabled, situationEnabled, situationChecked, questionFlag, emptyFile;
    };
    // The last two rows differ only in use. For mode 3, an item in use gets the kind control and
    // the situation switch disabled, while the situation stays checked.
    const Case cases[] = {
        {0, false, 0, -1, true, false, false, false, false},
        {0, false, 1, -1, true, true, false, false, false},
        {1, false, 1, 0, false, false, false, false, false},
        {2, false, 0, 1, false, false, false, true, true},
        {3, false, 0, 1, true, true, true, true, false},
        {3, true, 1, 1, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        const TreeItemModeControls t = treeItemModeControls(c.mode, c.inUse, c.kind);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " in use " << c.inUse << " kind " << c.kind);
        EXPECT_EQ(t.kind, c.forcedKind);
        EXPECT_EQ(t.kindEnabled, c.kindEnabled);
        EXPECT_EQ(t.situationEnabled, c.situationEnabled);
        EXPECT_EQ(t.situationChecked, c.situationChecked);
        EXPECT_EQ(t.questionFlag, c.questionFlag);
        EXPECT_EQ(t.emptyFile, c.emptyFile);
    }
}

namespace {

// A tree whose names compare without regard to case, as the program's trees do.
class NameTree : public CTreeBase {
public:
    // The names the tree already holds.
    QStringList names;
    // Every name the dialog looked up, in order, so a test can prove a name was never asked about.
    QStringList asked;
    bool isNameExists(const QString& name) override
    {
        asked << name;
        // Both sides go through cp1251EqualNoCase, so a Cyrillic case variant such as "тОРМОЗА"
        // matches "Тормоза".
        for (const QString& n : names)
            if (cp1251EqualNoCase(fromQString(n), fromQString(name)))
                return true;
        return false;
    }
};

class AddTreeItemDlgTest : public BankDbTest {
protected:
    // Assumes the QDialog handed to a queued answer is the CAddTreeItemDlg under test.
    static CAddTreeItemDlg& dlg(QDialog& d) { return static_cast<CAddTreeItemDlg&>(d); }
    static void typeName(QDialog& d, const QString& name) { dlg(d).control<QLineEdit>(1003)->setText(name); }
    static QAbstractButton* button(QDialog& d, int id) { return dlg(d).control<QAbstractButton>(id); }

    // Each test gets a fresh tree, so names and asked start empty.
    NameTree tree;
};

}  // namespace

TEST_F(AddTreeItemDlgTest, NamesAreCheckedAgainstTheTreeButTheNodesOwnNameInAnyCase)
{
    tree.names = {QString::fromUtf8("Тормоза"), "abc"};
    struct Case {
        const char* given;
        const char* typed;
        const char* box;  // the expected box's text, or nullptr when accepted
    };
    // given is the node's current name and typed is what is entered. "178" expects library text
    // 178; "exists" expects text 168 with the typed name in quotes put in for %1%.
    const Case cases[] = {
        {"", "", "178"},
        {"", "Тормоза", "exists"},
        {"", "тОРМОЗА", "exists"},  // a case variant of a sibling
        {"Тормоза", "Тормоза", nullptr},  // kept
        {"abc", "Abc", nullptr},  // case-only rename
        {"abc", "Новый", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CAddTreeItemDlg dialog(&tree, 0, false);
        dialog.name = QString::fromUtf8(c.given);
        const QString typed = QString::fromUtf8(c.typed);
        const char* box = c.box;
        // The box's answer is queued inside the dialog's answer, before OK is clicked, because the
        // box opens during that click.
        modal::queueAnswer(Answer::action("134", [&](QDialog& d) {
            typeName(d, typed);
            if (box) {
                const QString text = QString(box) == "178"
                                         ? loadLangString(178)
                                         : loadLangString(168).replace("%1%", '"' + typed + '"');
                modal::queueAnswer(Answer::action("box", [text](QDialog& b) {
                    EXPECT_EQ(modal::identityText(b), text);
                    b.done(IDOK);
                }));
                click(d, IDOK);
                // After a refused OK the dialog stays open with the typed name selected for
                // retyping. An empty name has nothing to select, so that check is skipped.
                EXPECT_TRUE(d.isVisible());
                if (!typed.isEmpty()) {
                    EXPECT_EQ(dlg(d).control<QLineEdit>(1003)->selectedText(), typed);
                }
                // Cancel ends a refused case, which is why DoModal is expected to return IDCANCEL
                // whenever a box was expected.
                click(d, IDCANCEL);
            } else {
                click(d, IDOK);
            }
        }));
        EXPECT_EQ(dialog.DoModal(), box ? IDCANCEL : IDOK);
        if (!box) {
            EXPECT_EQ(dialog.name, typed);
        }
    }
    // "abc" is a sibling name, so looking up "Abc" would have refused the rename. Its absence from
    // asked shows the dialog skips the lookup when the typed name equals the given one without
    // regard to case.
    EXPECT_FALSE(tree.asked.contains("Abc")) << "the node's own name is never looked up";
}

TEST_F(AddTreeItemDlgTest, SectionChoiceClearsTheFileAndBothSwitches)
{
    CAddTreeItemDlg dialog(&tree, 0, false);
    dialog.name = "n";
    dialog.file = "A.HTM";
    modal::queueAnswer(Answer::action("134", [](QDialog& d) {
        // Trace: 1230 starts checked with 1223 disabled. Clicking 1231 sets questionFlag and
        // enables 1223. Checking 1223 and going back to 1230 unchecks and disables it, unchecks
        // 1006 and empties 1004.
        EXPECT_TRUE(button(d, 1230)->isChecked());
        EXPECT_FALSE(button(d, 1223)->isEnabled());
        button(d, 1231)->click();
        EXPECT_TRUE(dlg(d).questionFlag);
        EXPECT_TRUE(button(d, 1223)->isEnabled());
        button(d, 1223)->click();
        button(d, 1230)->click();
        EXPECT_FALSE(button(d, 1223)->isChecked());
        EXPECT_FALSE(button(d, 1223)->isEnabled());
        EXPECT_FALSE(button(d, 1006)->isChecked());
        EXPECT_TRUE(dlg(d).control<QLineEdit>(1004)->text().isEmpty());
        EXPECT_FALSE(dlg(d).questionFlag);
        click(d, IDOK);
    }));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.kind, 0);
    EXPECT_FALSE(dialog.situation);
    EXPECT_TRUE(dialog.file.isEmpty());
}

TEST_F(AddTreeItemDlgTest, ModesSetTheKindAndALeafInUseKeepsItsSituation)
{
    // Mode 3 with an item in use matches the table's last row. The kind is forced to 1, both 1230
    // and 1231 are disabled, 1223 is checked but disabled, and 1004 is hidden.
    CAddTreeItemDlg dialog(&tree, 3, false);
    dialog.name = "leaf";
    dialog.inUse = true;
    modal::queueAnswer(Answer::action("134", [](QDialog& d) {
        EXPECT_TRUE(button(d, 1231)->isChecked());
        EXPECT_FALSE(button(d, 1230)->isEnabled());
        EXPECT_FALSE(button(d, 1231)->isEnabled());
        EXPECT_TRUE(button(d, 1223)->isChecked());
        EXPECT_FALSE(button(d, 1223)->isEnabled());
        EXPECT_TRUE(dlg(d).control(1004)->isHidden());
        click(d, IDOK);
    }));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.questionFlag);
    EXPECT_TRUE(dialog.situation);
    EXPECT_EQ(dialog.kind, 1);
}

TEST_F(AddTreeItemDlgTest, FileModeKeepsTheFileAndTheMissingFileTextLeavesTheSwitchOff)
{
    struct Case {
        QString file;
        bool switchOn;
    };
    // Library text 543 is treated like an empty file: switch 1006 stays off and 1015 disabled. The
    // file text itself comes back unchanged.
    const Case cases[] = {{"PLAN.PDF", true}, {loadLangString(543), false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        CAddTreeItemDlg dialog(&tree, 2, true);  // a leaf holding questions: the file is still kept
        dialog.name = "item";
        dialog.file = c.file;
        modal::queueAnswer(Answer::action("134", [&](QDialog& d) {
            EXPECT_TRUE(button(d, 1230)->isHidden());
            EXPECT_TRUE(button(d, 1223)->isHidden());
            EXPECT_FALSE(button(d, 1006)->isHidden());
            EXPECT_EQ(button(d, 1006)->isChecked(), c.switchOn);
            EXPECT_EQ(button(d, 1015)->isEnabled(), c.switchOn);
            click(d, IDOK);
        }));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.file, c.file);
        EXPECT_FALSE(dialog.questionFlag);
        EXPECT_EQ(dialog.fileSwitch, c.switchOn);
    }
}

TEST_F(AddTreeItemDlgTest, TheTreesEntryOpensTheDialogAndBrowseKeepsTheNamesCase)
{
    installTreeItemDialog();
    // The file is made with a mixed-case name so the result can show that browsing keeps the
    // name's case.
    QTemporaryDir dir;
    const QString folder = dir.path();
    QFile f(folder + "/Plan.pdf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    TreeItemDialogRequest request;
    request.tree = &tree;
    request.mode = 0;
    request.fileMode = true;
    request.name = "item";
    request.folder = folder;
    modal::queueAnswer(Answer::action("134", [folder](QDialog& d) {
        button(d, 1006)->click();
        // Queued before 1015 is clicked, because browsing opens the file dialog modally inside
        // that click.
        modal::queueAnswer(Answer::action("file", [folder](QDialog& fd) {
            static_cast<QFileDialog&>(fd).selectFile(folder + "/Plan.pdf");
            fd.accept();
        }));
        button(d, 1015)->click();
        click(d, IDOK);
    }));
    const TreeItemDialogResult result = runTreeItemDialog(request);
    // Removes the entry that installTreeItemDialog set, so later tests do not run through it.
    setTreeItemDialogEntry({});
    EXPECT_TRUE(result.accepted);
    // Only the file name comes back, without the folder it was picked from.
    EXPECT_EQ(result.file, "Plan.pdf");
    EXPECT_TRUE(result.fileSwitch);
    EXPECT_EQ(result.name, "item");
}
