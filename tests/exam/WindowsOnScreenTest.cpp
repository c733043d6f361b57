// Every window of the instructor and the student, opened as they open it, in each interface
// language: the window lies inside the screen's available area, and every heading and every cell
// of ordinary length (a date, a personnel number, a group, a kit's name, a Latvian heading) shows
// whole in its list.

#include "ExamFixture.h"

#include "bank/BankWindows.h"
#include "bank/AddTreeItemDlg.h"
#include "bank/BiletListDlg.h"
#include "bank/BiletsList.h"
#include "bank/TreeBase.h"
#include "bank/TreeItemDialog.h"
#include "data/Instructor.h"
#include "exam/DatabaseDlg.h"
#include "exam/GroupsDlg.h"
#include "exam/StatReport.h"
#include "exam/TimeDbDlg.h"
#include "support_qt/MenuChoice.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <string>

using namespace examtest;

namespace {

// What of window cannot be seen whole: its frame beyond the screen's available area, a heading or
// a cell narrower than its text.
QStringList windowCutOrOff(QWidget& window)
{
    QStringList faults;
    const QRect area = window.screen()->availableGeometry();
    // a window whose least size is larger than the screen (the test's screen is small) keeps its
    // title and left edge on it
    const QRect frame = window.frameGeometry();
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize()) + (frame.size() - window.size());
    const bool tooLarge = least.width() > area.width() || least.height() > area.height();
    if (tooLarge ? !area.contains(frame.topLeft()) || (least.width() > area.width() && frame.left() != area.left())
                 : !area.contains(frame))
        faults << QStringLiteral("the window at (%1,%2) %3x%4 is not inside the screen's (%5,%6) %7x%8")
                      .arg(window.frameGeometry().x())
                      .arg(window.frameGeometry().y())
                      .arg(window.frameGeometry().width())
                      .arg(window.frameGeometry().height())
                      .arg(area.x())
                      .arg(area.y())
                      .arg(area.width())
                      .arg(area.height());
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!view->isVisible() || !model || qobject_cast<QHeaderView*>(view))
            continue;
        auto* table = qobject_cast<QTableView*>(view);
        auto* tree = qobject_cast<QTreeView*>(view);
        QHeaderView* header = table ? table->horizontalHeader() : tree ? tree->header() : nullptr;
        const auto columnWidth = [&](int c) {
            return table ? table->columnWidth(c) : tree ? tree->columnWidth(c) : view->viewport()->width();
        };
        const int columns = qobject_cast<QListView*>(view) ? 1 : model->columnCount();
        if (header && header->isVisible()) {
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QFontMetrics metrics(header->font());
            for (int c = 0; c < columns; ++c) {
                if (header->isSectionHidden(c))
                    continue;
                const QString title = model->headerData(c, Qt::Horizontal).toString();
                int needed = metrics.horizontalAdvance(title) + 2 * margin;
                if (header->isSortIndicatorShown() && header->sortIndicatorSection() == c)
                    needed += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
                if (header->sectionSize(c) < needed)
                    faults << QStringLiteral("heading \"%1\" %2 px of %3").arg(title).arg(header->sectionSize(c)).arg(needed);
            }
        }
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.fontMetrics = QFontMetrics(view->font());
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.widget = view;
        for (int r = 0; r < model->rowCount() && r < 40; ++r)
            for (int c = 0; c < columns; ++c) {
                if (table && table->isColumnHidden(c))
                    continue;
                const QModelIndex index = model->index(r, c);
                const QString text = index.data().toString();
                if (text.isEmpty())
                    continue;
                int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
                if (table && table->showGrid())
                    ++needed;
                if (tree && c == 0)
                    needed += tree->indentation() * (tree->rootIsDecorated() ? 1 : 0);
                if (columnWidth(c) < needed)
                    faults << QStringLiteral("cell \"%1\" %2 px of %3").arg(text).arg(columnWidth(c)).arg(needed);
            }
    }
    return faults;
}

// The shown top-level window of class T made last, or null.
template <class T>
T* screenShownWindow()
{
    T* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            found = t;
    return found;
}

struct ScreenLanguage {
    const char* library;
    const char* name;
};

class WindowsOnScreenTest : public ExamTest, public testing::WithParamInterface<ScreenLanguage> {
protected:
    void SetUp() override
    {
        ExamTest::SetUp();
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QString::fromLatin1(GetParam().library))));
        // the main window as the language's start builds it
        frame.reset();
        frame = std::make_unique<CMainFrame>(nullptr, false);
        ASSERT_TRUE(frame->create());
        registerBankWindows();
        runFrameSetups(*frame);
        frame->show();
        QApplication::setActiveWindow(frame.get());

        // a centre's ordinary data: a group and a kit with a year, a personnel number, runs with dates
        rows = makeTicket(3, 3, 0, false, false, -1, "Bilete 12");
        execStatement("UPDATE users SET Surname = 'Berzins', Name = 'Janis', Patronymic = 'Peteris', "
                      "Cluster = 'Masinisti 2024', Inn = '1100004521' WHERE Pupil_ID = " + std::to_string(pupil));
        execStatement("INSERT INTO kit_rec (kit_name) VALUES ('Pavasara eksamens 2024')");
        execStatement("INSERT INTO tickets_kit_rec (number_kit, bilet_id) VALUES (" + std::to_string(sesstest::lastId()) +
                      ", " + std::to_string(rows.ticket) + ")");
        for (int run = 1; run <= 3; ++run) {
            const std::string start = std::to_string(kStart + run * 86400);
            const std::string end = std::to_string(kStart + run * 86400 + 1500);
            execStatement("INSERT INTO time_rec (id, man_id, tnach, tcon) VALUES (" + std::to_string(run) + ", " +
                          std::to_string(pupil) + ", " + start + ", " + end + ")");
            execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, bilet_id, tknach, tkkon, ocenka) VALUES (" +
                          std::to_string(run) + ", " + std::to_string(run) + ", " + std::to_string(run % 2) + ", " +
                          std::to_string(rows.ticket) + ", " + start + ", " + end + ", 4)");
            execStatement("INSERT INTO wopr_rec (razdelID, wopros, true_error, id_kontr_rec, t_nach, t_con) VALUES (" +
                          std::to_string(rows.section) + ", 1, 1, " + std::to_string(run) + ", " + start + ", " + start +
                          " + 40)");
        }
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != frame.get() && !qobject_cast<CDatabaseDlg*>(w) && !qobject_cast<CTimeDbDlg*>(w))
                w->close();
        delete screenShownWindow<CStatReportFrame>();
        setTreeItemDialogEntry({});
        ExamTest::TearDown();
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));
    }

public:
    CMainFrame& mainFrame() { return *frame; }
    // The instructor's students database, from his menu, with the student selected.
    CDatabaseDlg* studentsDatabase()
    {
        if (auto* shown = screenShownWindow<CDatabaseDlg>())
            return shown;
        EXPECT_TRUE(vez::test::chooseFromMenu(*frame, cmd::StudentsDatabase));
        CDatabaseDlg* database = screenShownWindow<CDatabaseDlg>();
        if (database && database->list()->GetItemCount() > 0)
            database->list()->selectOnly({0});
        return database;
    }

protected:
    sesstest::TicketRows rows;
};

void screenExpectWhole(QWidget* window)
{
    ASSERT_NE(window, nullptr) << "not opened";
    const QStringList faults = windowCutOrOff(*window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
}

void screenPress(QWidget* window, int id)
{
    ASSERT_NE(window, nullptr);
    auto* button = window->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The next modal window of key is looked at while it is open, then closed.
void screenLookAtModal(const QString& key)
{
    modal::queueAnswer(Answer::action(key, [](QDialog& d) {
        screenExpectWhole(&d);
        d.reject();
    }));
}

// A progress window that runs to its end.
void screenProgressEnds()
{
    modal::queueAnswer(Answer::action(QStringLiteral("progress"), [](QDialog& d) {
        QEventLoop loop;
        QObject::connect(&d, &QDialog::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (d.isVisible())
            loop.exec();
    }));
}

// The section tree's names, none taken.
class WindowsOnScreenTree : public CTreeBase {
public:
    bool isNameExists(const QString&) override { return false; }
};

// How the instructor opens each of his windows, in this order; each way looks at what it opened.
struct InstructorWindow {
    const char* name;
    std::function<void(WindowsOnScreenTest&)> open;
};

const InstructorWindow kInstructorWindows[] = {
    {"tickets and kits",
     [](WindowsOnScreenTest& t) {
         ASSERT_TRUE(vez::test::chooseFromMenu(t.mainFrame(), cmd::TicketsList));
         CBiletsList* tickets = screenShownWindow<CBiletsList>();
         screenExpectWhole(tickets);
         if (tickets)
             tickets->close();
     }},
    {"students database", [](WindowsOnScreenTest& t) { screenExpectWhole(t.studentsDatabase()); }},
    {"sessions",
     [](WindowsOnScreenTest& t) {
         screenPress(t.studentsDatabase(), CDatabaseDlg::Sessions);
         screenExpectWhole(screenShownWindow<CTimeDbDlg>());
     }},
    {"protocol",
     [](WindowsOnScreenTest&) {
         CTimeDbDlg* sessions = screenShownWindow<CTimeDbDlg>();
         ASSERT_NE(sessions, nullptr);
         ASSERT_GT(sessions->list()->GetItemCount(), 0);
         sessions->list()->selectOnly({0});
         screenPress(sessions, IDOK);
         screenExpectWhole(sessions->protocolWindow());
     }},
    {"results browser",
     [](WindowsOnScreenTest& t) {
         // the attestations of the student
         CDatabaseDlg* database = t.studentsDatabase();
         screenPress(database, CDatabaseDlg::AttestationBox);
         screenProgressEnds();
         screenLookAtModal(QStringLiteral("207"));
         screenPress(database, CDatabaseDlg::Results);
         EXPECT_EQ(modal::queuedAnswers(), 0);
     }},
    {"statistics",
     [](WindowsOnScreenTest& t) {
         screenProgressEnds();
         screenPress(t.studentsDatabase(), CDatabaseDlg::Statistics);
         screenExpectWhole(screenShownWindow<CStatReportFrame>());
     }},
    {"groups",
     [](WindowsOnScreenTest& t) {
         screenLookAtModal(QString::number(CGroupsDlg::kTemplate));
         ASSERT_TRUE(vez::test::chooseFromMenu(t.mainFrame(), cmd::Groups));
         EXPECT_EQ(modal::queuedAnswers(), 0);
     }},
    {"section",
     [](WindowsOnScreenTest&) {
         installTreeItemDialog();
         WindowsOnScreenTree tree;
         TreeItemDialogRequest request;
         request.tree = &tree;
         request.name = QStringLiteral("Bremzu sistemas parbaude 2024");
         screenLookAtModal(QStringLiteral("134"));
         runTreeItemDialog(request);
         EXPECT_EQ(modal::queuedAnswers(), 0);
     }},
};

}  // namespace

TEST_P(WindowsOnScreenTest, EveryWindowOpensInsideTheScreenWithItsHeadingsAndOrdinaryCellsWhole)
{
    logInInstructor();
    frame->updateCommands();
    for (const InstructorWindow& window : kInstructorWindows) {
        SCOPED_TRACE(window.name);
        window.open(*this);
    }
    // the student's own: the ticket choice of an attestation, from his menu
    SCOPED_TRACE("ticket choice");
    modal::queueAnswer(Answer::button(loadLangString(329), IDOK));  // "logged out"
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::InstructorLogOut));
    sesstest::setServerClock(now);
    ASSERT_EQ(VEZAdmin::getInstance().openSession(pupil), 0);
    frame->updateCommands();
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::Attestation));
    screenExpectWhole(screenShownWindow<CBiletListDlg>());
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowsOnScreenTest,
                         testing::Values(ScreenLanguage{"Languages/vezrus.lng", "Russian"},
                                         ScreenLanguage{"Languages/vezlat.lng", "Latvian"},
                                         ScreenLanguage{"Languages/vezeng.lng", "English"}),
                         [](const testing::TestParamInfo<ScreenLanguage>& info) { return std::string(info.param.name); });
