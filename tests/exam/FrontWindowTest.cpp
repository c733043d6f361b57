// The window in front owns the main window's menu bar, its keys and its title, whatever window a
// person opened (and perhaps closed) before it: each document window is opened after each other
// window, through the menus and buttons, and its menu, save and close keys and title are checked.

#include "BankWindowsFixture.h"

#include "bank/AddBltFormView.h"
#include "bank/AddBltFrame.h"
#include "bank/BankWindows.h"
#include "bank/BiletsList.h"
#include "bank/QuestFrame.h"
#include "bank/RazdelList.h"
#include "bank/TreeCtrlBase.h"
#include "bank/TreeFile.h"
#include "bank/ViewQuest.h"
#include "bank/VoprFrame.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "data/Report.h"
#include "exam/DatabaseDlg.h"
#include "exam/FastBltFrame.h"
#include "platform/core/Globals.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/TextCodec.h"
#include "shell/BiletCtrl.h"
#include "shell/CommandEnabling.h"
#include "shell/FrameMenus.h"
#include "shell/HelpWindow.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/MainMenu.h"
#include "support_qt/DialogEnd.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/WmDesk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <mysql++.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace examtest;

namespace {

// What a person opens first.
enum class First {
    Nothing,
    SectionList,
    TicketsWindow,
    StudentsDatabase,
    Groups,        // modal: closed before anything else opens
    Specialities,  // modal
    Sessions,
    Statistics,
    HelpWindow,
    QuestionEditor,
    TicketEditor,
};

// The document window opened after it.
enum class Document { NewTicket, OpenedTicket, QuestionEditor, QuestionViewer, FastTicket, Examination };

// Gives the enumerator's name for test output, and "?" for a value that is not one of the
// enumerators.
const char* nameOf(First f)
{
    switch (f) {
    case First::Nothing: return "Nothing";
    case First::SectionList: return "SectionList";
    case First::TicketsWindow: return "TicketsWindow";
    case First::StudentsDatabase: return "StudentsDatabase";
    case First::Groups: return "Groups";
    case First::Specialities: return "Specialities";
    case First::Sessions: return "Sessions";
    case First::Statistics: return "Statistics";
    case First::HelpWindow: return "HelpWindow";
    case First::QuestionEditor: return "QuestionEditor";
    case First::TicketEditor: return "TicketEditor";
    }
    return "?";
}

const char* nameOf(Document d)
{
    switch (d) {
    case Document::NewTicket: return "NewTicket";
    case Document::OpenedTicket: return "OpenedTicket";
    case Document::QuestionEditor: return "QuestionEditor";
    case Document::QuestionViewer: return "QuestionViewer";
    case Document::FastTicket: return "FastTicket";
    case Document::Examination: return "Examination";
    }
    return "?";
}

struct FrontCase {
    First first;
    bool firstClosed;  // closed again before the document opens
    Document document;
};

// Builds the cases with the document in the outer loop. The skips leave 19 pairs of first window
// and closed flag for each of the 6 documents, which makes 114 cases.
std::vector<FrontCase> frontCases()
{
    const First firsts[] = {First::Nothing,      First::SectionList, First::TicketsWindow, First::StudentsDatabase,
                            First::Groups,       First::Specialities, First::Sessions,     First::Statistics,
                            First::HelpWindow,   First::QuestionEditor, First::TicketEditor};
    const Document documents[] = {Document::NewTicket,      Document::OpenedTicket, Document::QuestionEditor,
                                  Document::QuestionViewer, Document::FastTicket,   Document::Examination};
    std::vector<FrontCase> cases;
    for (Document d : documents)
        for (First f : firsts)
            for (bool closed : {false, true}) {
                // a modal dialog is closed before anything else can open; nothing has nothing to close
                const bool modal = f == First::Groups || f == First::Specialities || f == First::Nothing;
                // Groups, Specialities and Nothing appear only with closed set to true; every
                // other first window appears both open and closed.
                if (modal && !closed)
                    continue;
                cases.push_back({f, closed, d});
            }
    return cases;
}

// gtest uses this to print a case, for example "NewTicket after SectionList closed".
void PrintTo(const FrontCase& c, std::ostream* os)
{
    *os << nameOf(c.document) << " after " << nameOf(c.first) << (c.firstClosed ? " closed" : "");
}

std::string frontCaseName(const ::testing::TestParamInfo<FrontCase>& info)
{
    // The "Closed" suffix is left out for Nothing, since that case exists only as closed; for
    // example, the name is "NewTicketAfterNothing" and not "NewTicketAfterNothingClosed".
    return std::string(nameOf(info.param.document)) + "After" + nameOf(info.param.first) +
           (info.param.firstClosed && info.param.first != First::Nothing ? "Closed" : "");
}

// The titles of a menu resource's top menus, as the bar shows them.
QStringList menuTitlesOf(int resource)
{
    QStringList titles;
    // An unknown resource gives an empty list. Otherwise the actions are built on a temporary
    // widget with a submenu lookup that returns null, and only their texts are read.
    if (const auto menu = loadMenuResource(resource)) {
        QWidget owner;
        for (QAction* a : buildMenuActions(owner, *menu, [](int) { return nullptr; }))
            titles << a->text();
    }
    return titles;
}

QStringList barTitles(QMenuBar* bar)
{
    QStringList titles;
    // Hidden actions are skipped, so the list matches what a person sees on the bar.
    for (QAction* a : bar->actions())
        if (a->isVisible())
            titles << a->text();
    return titles;
}

// A new ticket is stored with a section in it: its editor's first section ticked.
void tickFirstSection(CAddBltFrame& editor)
{
    // The first top-level section is made current and then ticked through clickCheck, so the new
    // ticket has a section when it is saved.
    CTreeCtrlBase* tree = editor.form()->tree();
    QTreeWidgetItem* section = tree->firstTopLevelItem();
    ASSERT_NE(section, nullptr);
    tree->setCurrentItem(section);
    tree->clickCheck(section, false);
}

class FrontWindowFixture : public BankWindowsExamTest {
protected:
    void SetUp() override
    {
        BankWindowsExamTest::SetUp();
        // The pupil's speciality is used when the FastTicket document creates its card.
        speciality = sesstest::specOf(pupil);
    }
    void TearDown() override
    {
        // Leftover answers are dropped and popups are closed first. Question editors are marked
        // unmodified and the card state is set to stored before the sub-windows are deleted.
        modal::takeUnusedAnswers();
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (QMdiSubWindow* sub : frame->client()->subWindowList())
            if (auto* editor = qobject_cast<CQuestFrame*>(sub))
                editor->document()->SetModifiedFlag(false);
        CInstructor::getInstance().setCardEditState(kCardStored);
        // Every visible top-level window except the main window and menus is hidden. Then every
        // sub-window that is not a CControlFrame is deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != frame.get() && !w->isHidden() && !qobject_cast<QMenu*>(w))
                w->hide();
        for (QMdiSubWindow* sub : frame->client()->subWindowList())
            if (!qobject_cast<CControlFrame*>(sub))
                delete sub;
        CHelpWindow::closeAll();
        flush();
        BankWindowsExamTest::TearDown();
    }

    // flush() runs both before and after the event processing, so work posted by the events is
    // also done.
    static void settle()
    {
        flush();
        QCoreApplication::processEvents();
        flush();
    }

    // Chooses the command from the main window's menu bar as a person does.
    ::testing::AssertionResult choose(int id)
    {
        // This returns an AssertionResult, so callers can wrap it in ASSERT_TRUE or simply test
        // it, as openStudentsDatabase does.
        if (!vez::test::chooseFromMenu(*frame, id))
            return ::testing::AssertionFailure() << "command " << id << " not offered on the menu bar";
        settle();
        return ::testing::AssertionSuccess();
    }

    // Instructor -> Log in with the built-in password.
    void logIn()
    {
        if (VEZAdmin::getInstance().isInstructorLoggedIn())
            return;
        // The answer queued under "*" types the password into the dialog's first line edit and
        // confirms.
        modal::queueAnswer(Answer::action("*", [](QDialog& d) {
            auto* edit = d.findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setText(QStringLiteral("vez"));
            d.done(IDOK);
        }));
        ASSERT_TRUE(choose(cmd::InstructorLogIn));
        // Any unused answer is dropped. If the menu did not log the instructor in,
        // logInInstructor() does, and loggedIn is set in either case.
        modal::takeUnusedAnswers();
        if (!VEZAdmin::getInstance().isInstructorLoggedIn())
            logInInstructor();
        CInstructor::getInstance().loggedIn = true;
    }

    // The new window shown since before, other than the main window and its menus.
    static QWidget* newWindow(const std::set<QWidget*>& before)
    {
        // Returns the first visible top-level window that is not in before and is not a QMenu, or
        // null. The caller takes before just ahead of the action that opens the window.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.count(w) && w->isVisible() && !qobject_cast<QMenu*>(w))
                return w;
        return nullptr;
    }
    static std::set<QWidget*> shownWindows()
    {
        std::set<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown.insert(w);
        return shown;
    }

    static void clickControl(QWidget* holder, int id)
    {
        // The button must exist and be enabled; settle() runs after the click so that the window
        // it opens or closes is handled.
        auto* b = holder ? holder->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id)) : nullptr;
        ASSERT_NE(b, nullptr) << "button " << id;
        ASSERT_TRUE(b->isEnabled()) << "button " << id;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }

    CRazdelList* sectionList() { return dynamic_cast<CRazdelList*>(frame->sectionListWindow()); }

    // Section list -> the ticket's section -> Open: the question editor.
    void openQuestionEditor()
    {
        CRazdelList* list = sectionList();
        // The list is opened from the menu only when it is missing or hidden.
        if (!list || !list->isVisible()) {
            ASSERT_TRUE(choose(cmd::SectionList));
            list = sectionList();
        }
        ASSERT_NE(list, nullptr);
        QApplication::setActiveWindow(list);
        settle();
        CTreeItem record;
        // findById must return at least 0 and fills record. itemOf then maps the record's handle
        // to the tree item, which is clicked before the IDOK button.
        ASSERT_GE(list->tree()->items().findById(rows.section, &record), 0);
        QTreeWidgetItem* item = list->tree()->itemOf(record.handle);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->tree()->viewport(), Qt::LeftButton, {}, list->tree()->visualItemRect(item).center());
        clickControl(list, IDOK);
    }

    // Instructor -> Tickets, the ticket's speciality chosen; then New, or the ticket's row and Open.
    void openTicketEditor(bool newTicket)
    {
        ASSERT_TRUE(choose(cmd::TicketsList));
        auto* tickets = dynamic_cast<CBiletsList*>(frame->ticketsListWindow());
        ASSERT_NE(tickets, nullptr);
        QApplication::setActiveWindow(tickets);
        QComboBox* combo = tickets->specialityCombo();
        // SP must be among the entries. The loop presses Down at most count times and stops once
        // the combo shows SP.
        ASSERT_GE(combo->findText(QStringLiteral("SP")), 0);
        for (int i = 0; i < combo->count() && combo->currentText() != QStringLiteral("SP"); ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        settle();
        if (newTicket) {
            clickControl(tickets, CBiletsList::kNew);
            return;
        }
        CBiletCtrl* list = tickets->ticketList();
        // The row is the one holding the ticket's id; it is clicked before Open.
        const int row = rowWithData(*list, rows.ticket);
        ASSERT_GE(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        clickControl(tickets, CBiletsList::kOpen);
    }

    // The students database from the menu, its student's row chosen.
    CDatabaseDlg* openStudentsDatabase()
    {
        // A function that returns a pointer cannot use ASSERT_*, so a failure gives null here and
        // the callers assert on it.
        if (!choose(cmd::StudentsDatabase))
            return nullptr;
        auto* students = dynamic_cast<CDatabaseDlg*>(frame->studentsDatabaseWindow());
        if (!students)
            return nullptr;
        QApplication::setActiveWindow(students);
        // The list is found as "c" plus CDatabaseDlg::List, and its first row is selected only
        // when there is at least one row.
        if (auto* list = students->findChild<CListCtrl*>(QStringLiteral("c%1").arg(CDatabaseDlg::List)))
            if (list->GetItemCount() > 0)
                list->selectOnly({0});
        return students;
    }

    // Opens the case's first window as a person does; the window to close (null for a modal one).
    void openFirst(First first)
    {
        logIn();
        // The windows shown before the first one opens, used by the check at the end.
        const std::set<QWidget*> before = shownWindows();
        switch (first) {
        case First::Nothing: return;
        case First::SectionList:
            ASSERT_TRUE(choose(cmd::SectionList));
            firstWindow = frame->sectionListWindow();
            QApplication::setActiveWindow(firstWindow);  // a person works in it
            break;
        case First::TicketsWindow:
            ASSERT_TRUE(choose(cmd::TicketsList));
            firstWindow = frame->ticketsListWindow();
            break;
        case First::StudentsDatabase:
            firstWindow = openStudentsDatabase();
            break;
        case First::Groups:
        case First::Specialities:
            // Groups and Specialities are answered with Cancel while the menu command runs, so
            // firstWindow stays null and closeFirst does nothing.
            modal::queueAnswer(Answer::action("*", [this](QDialog& d) {
                modalSeen = true;
                d.done(IDCANCEL);
            }));
            ASSERT_TRUE(choose(first == First::Groups ? cmd::Groups : cmd::Specialities));
            EXPECT_TRUE(modalSeen);
            return;
        case First::Sessions: {
            CDatabaseDlg* students = openStudentsDatabase();
            ASSERT_NE(students, nullptr);
            const std::set<QWidget*> withStudents = shownWindows();
            clickControl(students, CDatabaseDlg::Sessions);
            // The Sessions window is whatever new top-level window appears after the click,
            // compared with the set taken while the database was already shown.
            firstWindow = newWindow(withStudents);
            break;
        }
        case First::Statistics: {
            CDatabaseDlg* students = openStudentsDatabase();
            ASSERT_NE(students, nullptr);
            const std::set<QWidget*> withStudents = shownWindows();
            // The progress dialog is answered by waiting for it to end, and any unused answer is
            // dropped afterwards.
            modal::queueAnswer(Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
            clickControl(students, CDatabaseDlg::Statistics);
            modal::takeUnusedAnswers();
            firstWindow = newWindow(withStudents);
            break;
        }
        case First::HelpWindow:
            ASSERT_TRUE(choose(cmd::HelpFile));
            ASSERT_FALSE(CHelpWindow::openWindows().isEmpty());
            firstWindow = CHelpWindow::openWindows().front();
            QApplication::setActiveWindow(firstWindow);
            break;
        case First::QuestionEditor:
            // Both editors return early because they are sub-windows: their window() is the main
            // frame, which is already in before, so the check below would fail.
            ASSERT_NO_FATAL_FAILURE(openQuestionEditor());
            firstWindow = frame->client()->currentSubWindow();
            ASSERT_TRUE(qobject_cast<CQuestFrame*>(firstWindow.data()));
            return;
        case First::TicketEditor:
            ASSERT_NO_FATAL_FAILURE(openTicketEditor(false));
            firstWindow = frame->client()->currentSubWindow();
            ASSERT_TRUE(qobject_cast<CAddBltFrame*>(firstWindow.data()));
            return;
        }
        ASSERT_TRUE(firstWindow) << "the first window opened";
        // Except for the section list, the first window's top-level window must be one that was
        // not shown before.
        EXPECT_FALSE(before.count(firstWindow->window()) && first != First::SectionList);
        settle();
    }

    // Closes it as a person does: its own close button, else the window's close box.
    void closeFirst(First first)
    {
        // firstWindow is null for Nothing and for the modal cases, and also once the QPointer's
        // window has been destroyed.
        if (!firstWindow)
            return;
        if (first == First::QuestionEditor) {
            // Each window is closed in its own way: the question editor by its form's button
            // 32900, the ticket editor by the TicketClose command, and the section list by its
            // visible IDCANCEL button. Any other window is closed with close().
            clickControl(qobject_cast<CQuestFrame*>(firstWindow.data())->form(), 32900);
        } else if (first == First::TicketEditor) {
            ASSERT_TRUE(choose(cmd::TicketClose));
        } else if (auto* cancel = firstWindow->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(IDCANCEL));
                   cancel && cancel->isVisible() && first == First::SectionList) {
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else {
            firstWindow->close();
        }
        settle();
        // The window either reads null through the QPointer or is hidden.
        EXPECT_TRUE(!firstWindow || !firstWindow->isVisible()) << "the first window closed";
    }

    // Opens the case's document window; it, or null.
    QMdiSubWindow* openDocument(Document document)
    {
        VEZAdmin& admin = VEZAdmin::getInstance();
        CInstructor& in = CInstructor::getInstance();
        switch (document) {
        case Document::NewTicket:
        case Document::OpenedTicket: {
            logIn();
            openTicketEditor(document == Document::NewTicket);
            break;
        }
        case Document::QuestionEditor:
            logIn();
            openQuestionEditor();
            break;
        case Document::QuestionViewer: {
            // as the stored run's window opens it: the run's answers read into the report
            logIn();
            openStoredRunViewer(rows.ticket, rows.section);
            break;
        }
        case Document::FastTicket:
        case Document::Examination: {
            // the instructor leaves (his windows close with him), the student signs in
            if (admin.isInstructorLoggedIn()) {
                modal::queueAnswer(Answer::action("*", [](QDialog& d) { d.done(IDOK); }));
                EXPECT_TRUE(choose(cmd::InstructorLogOut));
                modal::takeUnusedAnswers();
            }
            EXPECT_EQ(admin.openSession(pupil), 0);
            paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
            if (document == Document::Examination) {
                // The examination needs a control-kind assessment and a card for the ticket, each
                // expected to return 0, before its template opens.
                EXPECT_EQ(admin.startAssesment(kRunKindControl), 0);
                EXPECT_EQ(admin.beginCard(rows.ticket), 0);
                getDocTemplate(doctemplate::Examination)->openDocumentFile();
            } else {
                EXPECT_EQ(in.createCard("fast", speciality, false), 0);
                getDocTemplate(doctemplate::FastTicketEditor)->openDocumentFile();
            }
            break;
        }
        }
        settle();
        // Whatever document window is in front after settling is returned, which may be null; the
        // callers assert on it.
        QMdiSubWindow* opened = frontDocumentWindow(frame->client());
        return opened;
    }

    static int resourceOf(Document d)
    {
        // Each document maps to its template's resource id; 0 is returned only for a value outside
        // the enum.
        switch (d) {
        case Document::NewTicket:
        case Document::OpenedTicket: return getDocTemplate(doctemplate::TicketEditor)->resourceId();
        case Document::QuestionEditor: return getDocTemplate(doctemplate::QuestionEditor)->resourceId();
        case Document::QuestionViewer: return getDocTemplate(doctemplate::QuestionViewer)->resourceId();
        case Document::FastTicket: return getDocTemplate(doctemplate::FastTicketEditor)->resourceId();
        case Document::Examination: return getDocTemplate(doctemplate::Examination)->resourceId();
        }
        return 0;
    }

    // Types the key where the keyboard is.
    void typeKey(const char* key)
    {
        // Only the first key chord of the string is sent; for example, "Ctrl+S" sends S with Ctrl.
        // It goes to the focus widget, or to the main window when nothing has focus.
        const QKeySequence keys = QKeySequence::fromString(QLatin1String(key), QKeySequence::PortableText);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        QTest::keyClick(target, keys[0].key(), keys[0].keyboardModifiers());
        settle();
    }

    static std::string firstText(const std::string& select)
    {
        const mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
        return r.num_rows() ? std::string(r[0][0].data(), r[0][0].length()) : std::string("<none>");
    }

    // The document's save key stores, its close key closes it (or asks first).
    void checkKeys(Document document, QPointer<QMdiSubWindow> window)
    {
        // a person clicks into the window first: the main window is the active one
        QApplication::setActiveWindow(frame.get());
        settle();
        switch (document) {
        case Document::NewTicket:
        case Document::OpenedTicket: {
            auto* editor = qobject_cast<CAddBltFrame*>(window.data());
            ASSERT_NE(editor, nullptr);
            if (document == Document::NewTicket)
                ASSERT_NO_FATAL_FAILURE(tickFirstSection(*editor));
            // The cursor goes to the end of the name and "q" is appended. After Ctrl+S, exactly
            // one bilet_rec row must have the full resulting name.
            auto* name = window->findChild<QLineEdit*>(QStringLiteral("c%1").arg(CAddBltFormView::kName));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            name->end(false);
            QTest::keyClicks(name, QStringLiteral("q"));
            const std::string typed = fromQString(name->text());
            typeKey("Ctrl+S");
            EXPECT_EQ(CInstructor::getInstance().getCardEditState(), kCardStored) << "Ctrl+S saved the ticket";
            mysqlpp::Query q = dbConnection().query();
            q << "SELECT COUNT(*) FROM bilet_rec WHERE card_name = " << mysqlpp::quote << typed;
            EXPECT_EQ(static_cast<long long>(q.store()[0][0]), 1) << typed;
            // changed again: Ctrl+F4 asks, and Cancel keeps the window
            QTest::keyClicks(name, QStringLiteral("w"));
            bool asked = false;
            // asked is set only if a dialog shows up for the second Ctrl+F4; Cancel must leave the
            // editor in place.
            modal::queueAnswer(Answer::action("*", [&asked](QDialog& d) {
                asked = true;
                d.done(IDCANCEL);
            }));
            typeKey("Ctrl+F4");
            modal::takeUnusedAnswers();
            EXPECT_TRUE(asked) << "Ctrl+F4 asked about the change";
            EXPECT_TRUE(window) << "Cancel keeps the editor";
            if (!window)
                return;
            QApplication::setActiveWindow(frame.get());  // the box gone, the window manager's choice
            // This time the dialog is answered with IDNO, and the editor is then expected to be
            // gone.
            modal::queueAnswer(Answer::action("*", [](QDialog& d) { d.done(IDNO); }));
            typeKey("Ctrl+F4");
            modal::takeUnusedAnswers();
            EXPECT_FALSE(window) << "Ctrl+F4 closed the editor";
            break;
        }
        case Document::QuestionEditor: {
            // "page.html" is typed into the field c1246. After Ctrl+S the document must be
            // unmodified and the section's help_rec.help_tag must hold that text.
            auto* tag = window->findChild<QLineEdit*>(QStringLiteral("c1246"));
            ASSERT_NE(tag, nullptr);
            tag->setFocus();
            QTest::keyClicks(tag, QStringLiteral("page.html"));
            typeKey("Ctrl+S");
            auto* editor = qobject_cast<CQuestFrame*>(window.data());
            ASSERT_NE(editor, nullptr);
            EXPECT_FALSE(editor->document()->IsModified()) << "Ctrl+S saved the question";
            EXPECT_EQ(firstText("SELECT help_tag FROM help_rec WHERE section_id = " + std::to_string(rows.section)),
                      "page.html");
            typeKey("Ctrl+F4");
            EXPECT_FALSE(window) << "Ctrl+F4 closed the editor";
            break;
        }
        case Document::Examination: {
            auto* exam = qobject_cast<CControlFrame*>(window.data());
            ASSERT_NE(exam, nullptr);
            auto* view = qobject_cast<CViewQuest*>(exam->questionView());
            ASSERT_NE(view, nullptr);
            // The zoom before the key is kept so that Ctrl++ can be shown to change it.
            const double zoom = view->zoom;
            typeKey("Ctrl++");
            EXPECT_NE(view->zoom, zoom) << "the window's own key";
            break;
        }
        case Document::QuestionViewer:
        case Document::FastTicket: break;  // no keys of their own on the bar
        }
    }

    // speciality stays 0 until SetUp reads the pupil's. firstWindow is a QPointer, so a destroyed
    // first window reads null. modalSeen records that the Groups or Specialities dialog appeared.
    long long speciality = 0;
    QPointer<QWidget> firstWindow;
    bool modalSeen = false;
};

class FrontWindowTest : public FrontWindowFixture, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(FrontWindowTest, TheDocumentInFrontHasItsMenuKeysAndTitle)
{
    // The first window opens and, for a closed case, closes again. Then the document opens and
    // must be the front sub-window before the menu, title and keys are checked.
    const FrontCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openFirst(c.first));
    if (c.firstClosed)
        ASSERT_NO_FATAL_FAILURE(closeFirst(c.first));
    QPointer<QMdiSubWindow> window = openDocument(c.document);
    ASSERT_NE(window, nullptr) << "the document window opened";
    ASSERT_EQ(frontDocumentWindow(frame->client()), window);

    // a window whose kind has no menu of its own keeps the main one
    const int resource = menuTitlesOf(resourceOf(c.document)).isEmpty() ? CFrameMenus::kMainMenu : resourceOf(c.document);
    EXPECT_EQ(frame->menus()->shownMenu(), resource) << "the window's own menu";
    EXPECT_EQ(barTitles(frame->menuBar()), menuTitlesOf(resource));
    // An empty document title means the main window must show language string 128; otherwise it
    // must show the document's title.
    EXPECT_EQ(frame->windowTitle(), window->windowTitle().isEmpty() ? loadLangString(128) : window->windowTitle());
    ASSERT_NO_FATAL_FAILURE(checkKeys(c.document, window));
}

// This runs every case from frontCases, 114 in all, each named by frontCaseName.
INSTANTIATE_TEST_SUITE_P(EachAfterEach, FrontWindowTest, ::testing::ValuesIn(frontCases()), frontCaseName);

}  // namespace

namespace {

class FrontWindowSwitchTest : public FrontWindowFixture {};

// Ctrl+Tab between a ticket editor and a question editor: the bar, the keys and the title go with
// the window brought forward, each way.
TEST_F(FrontWindowSwitchTest, CtrlTabCarriesTheMenuKeysAndTitle)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(openTicketEditor(false));
    QPointer<QMdiSubWindow> ticket = frontDocumentWindow(frame->client());
    ASSERT_TRUE(qobject_cast<CAddBltFrame*>(ticket.data()));
    ASSERT_NO_FATAL_FAILURE(openQuestionEditor());
    QPointer<QMdiSubWindow> question = frontDocumentWindow(frame->client());
    ASSERT_TRUE(qobject_cast<CQuestFrame*>(question.data()));
    // The two titles must differ, so the title check can tell which editor is in front.
    ASSERT_NE(ticket->windowTitle(), question->windowTitle());
    QApplication::setActiveWindow(frame.get());
    settle();

    // The question editor opened last, so the first Ctrl+Tab must bring the ticket editor forward
    // and the second must bring the question editor back.
    const struct {
        QMdiSubWindow* expected;
        int menu;
    } steps[] = {{ticket, getDocTemplate(doctemplate::TicketEditor)->resourceId()},
                 {question, getDocTemplate(doctemplate::QuestionEditor)->resourceId()}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.menu);
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame->client();
        // Tab is pressed with Ctrl held, and Ctrl is released on its own afterwards, as a person
        // lifts it.
        QTest::keyPress(focus, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(focus, Qt::Key_Control, Qt::NoModifier);
        settle();
        ASSERT_EQ(frontDocumentWindow(frame->client()), step.expected);
        EXPECT_EQ(frame->menus()->shownMenu(), step.menu);
        EXPECT_EQ(frame->windowTitle(), step.expected->windowTitle());
    }

    // back on the ticket editor, its save key stores the ticket
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame->client();
    // A third Ctrl+Tab brings the ticket editor back, where Ctrl+S is checked.
    QTest::keyPress(focus, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(focus, Qt::Key_Control, Qt::NoModifier);
    settle();
    ASSERT_EQ(frontDocumentWindow(frame->client()), ticket.data());
    auto* time = ticket->findChild<QLineEdit*>(QStringLiteral("c%1").arg(CAddBltFormView::kTime));
    ASSERT_NE(time, nullptr);
    time->setFocus();
    // The time field is fully selected, so "25" replaces its text. The stored time_limit must then
    // read "25", and the question editor must have no unsaved change.
    time->selectAll();
    QTest::keyClicks(time, QStringLiteral("25"));
    typeKey("Ctrl+S");
    EXPECT_EQ(firstText("SELECT time_limit FROM bilet_rec WHERE id = " + std::to_string(rows.ticket)), "25");
    EXPECT_FALSE(qobject_cast<CQuestFrame*>(question.data())->document()->IsModified());
}

}  // namespace

namespace {

// How the person comes back from the window forward to the document in the main window.
enum class WayBack {
    TitleBar,      // a click on the main window's title bar
    AltTab,        // Alt+Tab
    EditorClosed,  // in the section list: a question opened and its editor's Close (the list comes
                   // back), then a click on the main window's title bar
    OtherWindow,   // the students database brought forward after the list, then the title bar click
};

struct WmFrontCase {
    Document document;
    WayBack way;
};

const char* nameOf(WayBack w)
{
    switch (w) {
    case WayBack::TitleBar: return "TitleBar";
    case WayBack::AltTab: return "AltTab";
    case WayBack::EditorClosed: return "EditorClosed";
    case WayBack::OtherWindow: return "OtherWindow";
    }
    return "?";
}

void PrintTo(const WmFrontCase& c, std::ostream* os)
{
    *os << nameOf(c.document) << " back by " << nameOf(c.way);
}

// Under a real window manager: a document in the main window, the section list forward (clicked
// into, as a person works in it), then back to the main window as a person comes back. The window
// manager activates the windows, the keys come through the X server: the document's menu, its save
// and close keys and its title are back.
class FrontWindowWmTest : public FrontWindowFixture {
protected:
    void SetUp() override
    {
        // The test is skipped before the base SetUp runs, so no main window is built; TearDown
        // therefore runs the base teardown only when frame is set.
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        FrontWindowFixture::SetUp();
        // The main window gets a fixed geometry, and the test waits until the window manager
        // manages it before any case begins.
        frame->setGeometry(40, 60, 1100, 800);
        ASSERT_TRUE(wmdesk::waitManaged(frame.get()));
    }
    void TearDown() override
    {
        if (frame)
            FrontWindowFixture::TearDown();
    }

    // The list forward: shown from the menu and clicked into, the window manager's active window.
    CRazdelList* bringSectionListForward()
    {
        // Returns null if the menu command is not offered or the window manager never manages the
        // list. The click lands 5 pixels in from the left and bottom of the tree's viewport.
        if (!choose(cmd::SectionList))
            return nullptr;
        CRazdelList* list = sectionList();
        if (!list || !wmdesk::waitManaged(list))
            return nullptr;
        wmdesk::clickInto(list->tree()->viewport(), QPoint(5, list->tree()->viewport()->height() - 5));
        wmdesk::settle();
        return list;
    }

    // In the list: the ticket's section, Open, then the question editor's Close.
    void openAndCloseAQuestion(CRazdelList& list)
    {
        CTreeItem record;
        ASSERT_GE(list.tree()->items().findById(rows.section, &record), 0);
        QTreeWidgetItem* item = list.tree()->itemOf(record.handle);
        ASSERT_NE(item, nullptr);
        // The item is scrolled into view so that its rect can be clicked through the server.
        list.tree()->scrollToItem(item);
        wmdesk::clickInto(list.tree()->viewport(), list.tree()->visualItemRect(item).center());
        auto* open = list.findChild<QAbstractButton*>(QStringLiteral("c%1").arg(IDOK));
        ASSERT_NE(open, nullptr);
        wmdesk::clickInto(open);
        wmdesk::settle();
        auto* editor = qobject_cast<CQuestFrame*>(frontDocumentWindow(frame->client()));
        ASSERT_NE(editor, nullptr) << "the question editor opened";
        QPointer<CQuestFrame> opened(editor);
        auto* close = editor->form()->findChild<QAbstractButton*>(QStringLiteral("c32900"));
        ASSERT_NE(close, nullptr);
        wmdesk::clickInto(close);
        wmdesk::settle();
        // Deferred deletions are delivered so that the editor's QPointer reads null once it has
        // closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(opened) << "Close closed the question editor";
        // After the editor closes, the list must be the window manager's active window again; the
        // stacking description is shown on failure.
        ASSERT_EQ(wmdesk::activeWidget(), &list) << "the list came back: " << wmdesk::describeStacking();
    }

    // The document's save key stores what was typed, its close key closes it; all through the X
    // server into the window that has the keyboard.
    void checkKeysThroughTheServer(Document document, QPointer<QMdiSubWindow> window)
    {
        // Unlike checkKeys, there is no Cancel step here; the keys go through the X server into
        // whichever window has the keyboard.
        switch (document) {
        case Document::NewTicket:
        case Document::OpenedTicket: {
            auto* editor = qobject_cast<CAddBltFrame*>(window.data());
            ASSERT_NE(editor, nullptr);
            if (document == Document::NewTicket)
                ASSERT_NO_FATAL_FAILURE(tickFirstSection(*editor));
            auto* name = window->findChild<QLineEdit*>(QStringLiteral("c%1").arg(CAddBltFormView::kName));
            ASSERT_NE(name, nullptr);
            wmdesk::clickInto(name);
            wmdesk::pressKeys("End");
            wmdesk::typeText(QStringLiteral("q"));
            wmdesk::settle();
            const std::string typed = fromQString(name->text());
            // An empty name would match no stored ticket, so the typing must have reached the
            // field.
            ASSERT_FALSE(typed.empty()) << "the name was typed";
            wmdesk::pressKeys("Ctrl+S");
            wmdesk::settle();
            mysqlpp::Query q = dbConnection().query();
            q << "SELECT COUNT(*) FROM bilet_rec WHERE card_name = " << mysqlpp::quote << typed;
            EXPECT_EQ(static_cast<long long>(q.store()[0][0]), 1) << "Ctrl+S stored " << typed;
            // stored: Ctrl+F4 closes without a question
            modal::queueAnswer(Answer::action("*", [](QDialog& d) { d.done(IDNO); }));
            wmdesk::pressKeys("Ctrl+F4");
            wmdesk::settle();
            modal::takeUnusedAnswers();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(window) << "Ctrl+F4 closed the editor";
            break;
        }
        case Document::QuestionEditor: {
            auto* tag = window->findChild<QLineEdit*>(QStringLiteral("c1246"));
            ASSERT_NE(tag, nullptr);
            wmdesk::clickInto(tag);
            wmdesk::typeText(QStringLiteral("page.html"));
            wmdesk::pressKeys("Ctrl+S");
            wmdesk::settle();
            EXPECT_EQ(firstText("SELECT help_tag FROM help_rec WHERE section_id = " + std::to_string(rows.section)),
                      "page.html")
                << "Ctrl+S stored the question";
            wmdesk::pressKeys("Ctrl+F4");
            wmdesk::settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(window) << "Ctrl+F4 closed the editor";
            break;
        }
        // The other documents have no keys checked through the server.
        default: break;
        }
    }
};

class FrontWindowWmCaseTest : public FrontWindowWmTest, public ::testing::WithParamInterface<WmFrontCase> {};

TEST_P(FrontWindowWmCaseTest, BackToTheDocumentItsMenuKeysAndTitleAreBack)
{
    const WmFrontCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(logIn());
    QPointer<QMdiSubWindow> window = openDocument(c.document);
    ASSERT_NE(window, nullptr) << "the document window opened";
    const int resource = resourceOf(c.document);
    // A title bar click makes the main window active, and the document's menu must show before the
    // list comes forward.
    wmdesk::clickTitleBar(frame.get());
    wmdesk::settle();
    ASSERT_EQ(frame->menus()->shownMenu(), resource) << "the document's menu before";

    CRazdelList* list = bringSectionListForward();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(wmdesk::activeWidget(), list) << wmdesk::describeStacking();
    // With the list in front, the bar must fall back to the main menu.
    EXPECT_EQ(frame->menus()->shownMenu(), CFrameMenus::kMainMenu) << "the list in front: the main menu";

    switch (c.way) {
    case WayBack::TitleBar: wmdesk::clickTitleBar(frame.get()); break;
    case WayBack::AltTab: wmdesk::pressKeys("Alt+Tab"); break;
    case WayBack::EditorClosed:
        ASSERT_NO_FATAL_FAILURE(openAndCloseAQuestion(*list));
        wmdesk::clickTitleBar(frame.get());
        break;
    case WayBack::OtherWindow: {
        ASSERT_TRUE(choose(cmd::StudentsDatabase));
        QWidget* students = frame->studentsDatabaseWindow();
        ASSERT_NE(students, nullptr);
        ASSERT_TRUE(wmdesk::waitManaged(students));
        wmdesk::clickTitleBar(students);
        wmdesk::settle();
        ASSERT_EQ(wmdesk::activeWidget(), students->window()) << wmdesk::describeStacking();
        wmdesk::clickTitleBar(frame.get());
        break;
    }
    }
    wmdesk::settle();
    // The main window must be active again with the same document in front. Its menu, bar titles,
    // title, the window manager's title and its keys are then checked.
    ASSERT_EQ(wmdesk::activeWidget(), frame.get()) << "back in the main window: " << wmdesk::describeStacking();
    ASSERT_EQ(frontDocumentWindow(frame->client()), window.data());

    EXPECT_EQ(frame->menus()->shownMenu(), resource) << "the document's own menu";
    EXPECT_EQ(barTitles(frame->menuBar()), menuTitlesOf(resource));
    EXPECT_EQ(frame->windowTitle(), window->windowTitle());
    EXPECT_EQ(wmdesk::titleOf(frame.get()), window->windowTitle()) << "the title the window manager shows";
    ASSERT_NO_FATAL_FAILURE(checkKeysThroughTheServer(c.document, window));
}

std::string wmFrontCaseName(const ::testing::TestParamInfo<WmFrontCase>& info)
{
    return std::string(nameOf(info.param.document)) + "BackBy" + nameOf(info.param.way);
}

// Eight cases are run; the EditorClosed and OtherWindow ways are tried only with the opened
// ticket.
INSTANTIATE_TEST_SUITE_P(
    EachWayBack, FrontWindowWmCaseTest,
    ::testing::Values(WmFrontCase{Document::OpenedTicket, WayBack::TitleBar},
                      WmFrontCase{Document::OpenedTicket, WayBack::AltTab},
                      WmFrontCase{Document::OpenedTicket, WayBack::EditorClosed},
                      WmFrontCase{Document::OpenedTicket, WayBack::OtherWindow},
                      WmFrontCase{Document::NewTicket, WayBack::TitleBar},
                      WmFrontCase{Document::NewTicket, WayBack::AltTab},
                      WmFrontCase{Document::QuestionEditor, WayBack::TitleBar},
                      WmFrontCase{Document::QuestionEditor, WayBack::AltTab}),
    wmFrontCaseName);

}  // namespace
