/*
 * Tests how CDialogBase builds a dialog from a Qt Designer template and runs it modally. The
 * fixture puts a resource library in memory that holds only dialog/900.ui, and registers the
 * template's custom list class. SampleDlg loads that template, and the test finds its controls by
 * the number in their object names. DoModal runs through the modal seam, where queued answers
 * click buttons or press keys on the open dialog.
 */
#include "shell/DialogBase.h"

#include "LangFixture.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/ModalSeam.h"
#include "support_qt/RccWriter.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using modal::Answer;

namespace {

// A class of its own, so the test can tell that the loader built the class the template names
// rather than a plain QListWidget.
class CSampleList : public QListWidget {
public:
    using QListWidget::QListWidget;
};

// A dialog of ours: fills its list when initialised, remembers the choice on OK.
class SampleDlg : public CDialogBase {
public:
    SampleDlg() : CDialogBase(900) {}
    QString chosen;

protected:
    bool OnInitDialog() override
    {
        control<QListWidget>(1214)->addItems({"one", "two"});
        return true;
    }
    void OnOK() override
    {
        auto* list = control<QListWidget>(1214);
        // Returning without calling the base OnOK leaves the dialog open, which the seam test
        // checks.
        if (!list->currentItem())
            return;  // stays open
        chosen = list->currentItem()->text();
        CDialogBase::OnOK();
    }
};

// Object names of the form c<number> become the ids that control() looks up, so c1214 is found as
// 1214.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>d900</class>
 <widget class="QDialog" name="d900">
  <property name="windowTitle"><string>Choose</string></property>
  <layout class="QVBoxLayout" name="v">
   <item><widget class="CSampleList" name="c1214"/></item>
   <item><widget class="QPushButton" name="c1"><property name="text"><string>OK</string></property>
     <property name="default"><bool>true</bool></property></widget></item>
   <item><widget class="QPushButton" name="c2"><property name="text"><string>Cancel</string></property></widget></item>
  </layout>
 </widget>
 <customwidgets><customwidget><class>CSampleList</class><extends>QListWidget</extends></customwidget></customwidgets>
</ui>
)";

class DialogBaseTest : public LangTest {
protected:
    void SetUp() override
    {
        // The loader makes CSampleList by name, so it must be registered before any dialog that
        // uses template 900 is built.
        registerControlClass("CSampleList", [](QWidget* parent) { return new CSampleList(parent); });
        resourceSearch().setLanguageLibrary(ResourceLibrary::fromData(rccwriter::makeRcc({{"dialog/900.ui", kLayout}})));
    }
};

}  // namespace

TEST_F(DialogBaseTest, BuildsFromItsTemplateAndFindsControlsById)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.isLoaded());
    EXPECT_EQ(dlg.windowTitle(), "Choose");
    EXPECT_TRUE(dynamic_cast<CSampleList*>(dlg.control(1214)));
    // The typed lookup returns null when the control is of another class.
    EXPECT_EQ(dlg.control<QComboBox>(1214), nullptr);  // not a combo box
    EXPECT_EQ(dlg.control(1215), nullptr);
}

TEST_F(DialogBaseTest, RunsThroughTheSeamWithOkAndCancel)
{
    SampleDlg dlg;
    modal::queueAnswer(Answer::action("900", [](QDialog& d) {
        auto& s = static_cast<SampleDlg&>(d);
        // Clicking OK with no row selected hits the early return, so the dialog stays visible.
        s.control<QPushButton>(IDOK)->click();  // nothing chosen: stays open
        EXPECT_TRUE(s.isVisible());
        s.control<QListWidget>(1214)->setCurrentRow(1);
        s.control<QPushButton>(IDOK)->click();
    }));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.chosen, "two");
    // A count of 2 shows the list was filled by one OnInitDialog, not once per run.
    EXPECT_EQ(dlg.control<QListWidget>(1214)->count(), 2);  // initialised once only

    modal::queueAnswer(Answer::key("900", Qt::Key_Escape));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // This answer finds the dialog by its window title, not by its template number.
    modal::queueAnswer(Answer::button("Choose", IDCANCEL));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogBaseTest, AMissingTemplateGivesAnEmptyDialog)
{
    CDialogBase dlg(377);  // the fixture library has no 377
    EXPECT_FALSE(dlg.isLoaded());
    EXPECT_EQ(dlg.control(IDOK), nullptr);
}
