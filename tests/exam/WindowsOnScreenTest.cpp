// Every window of the instructor and the student, opened as they open it, in each interface
// language and on a screen of 1280x1000 and of 1024x768: the window lies inside the screen's
// available area, and every heading and every cell of ordinary length (a date, a personnel number,
// a group's long name, a 30-letter surname, a Latvian speciality, a kit's name, a Latvian heading)
// shows whole in its list (a list too wide for the screen scrolls sideways instead).

#include "ExamFixture.h"
#include "support/Cp1251Text.h"

#include "bank/BankWindows.h"
#include "bank/AddTreeItemDlg.h"
#include "bank/BiletListDlg.h"
#include "bank/BiletsList.h"
#include "bank/TreeBase.h"
#include "bank/TreeItemDialog.h"
#include "data/DataCall.h"
#include "data/Group.h"
#include "data/Instructor.h"
#include "exam/DatabaseDlg.h"
#include "exam/GroupTree.h"
#include "exam/GroupMembersDlg.h"
#include "exam/GroupsDlg.h"
#include "exam/StatReport.h"
#include "exam/TimeDbDlg.h"
#include "support_qt/MenuChoice.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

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
        // the first lines, and in a tree the lines of every open branch, indented as deep as they lie
        std::function<void(const QModelIndex&, int)> lookAtLines = [&](const QModelIndex& parent, int depth) {
            for (int r = 0; r < model->rowCount(parent) && r < 40; ++r) {
                for (int c = 0; c < columns; ++c) {
                    if (table && table->isColumnHidden(c))
                        continue;
                    const QModelIndex index = model->index(r, c, parent);
                    const QString text = index.data().toString();
                    if (text.isEmpty())
                        continue;
                    int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
                    if (table && table->showGrid())
                        ++needed;
                    if (tree && c == 0)
                        needed += tree->indentation() * (depth + (tree->rootIsDecorated() ? 1 : 0));
                    if (columnWidth(c) < needed)
                        faults << QStringLiteral("cell \"%1\" %2 px of %3").arg(text).arg(columnWidth(c)).arg(needed);
                }
                const QModelIndex line = model->index(r, 0, parent);
                if (tree && tree->isExpanded(line))
                    lookAtLines(line, depth + 1);
            }
        };
        lookAtLines(QModelIndex(), 0);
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

struct WindowsScreenSize {
    int width;
    int height;
};

// Set in the runs of the test for a screen of a given size: "1024x768".
constexpr const char* kWindowsScreenSizeVariable = "VEZ_TEST_SCREEN_SIZE";

class WindowsOnScreenTest : public ExamTest, public testing::WithParamInterface<ScreenLanguage> {
protected:
    void SetUp() override
    {
        // run for a screen of a given size (see WindowsOnScreenSizes): the platform has taken it
        if (const QString size = qEnvironmentVariable(kWindowsScreenSizeVariable); !size.isEmpty()) {
            const QSize taken = QGuiApplication::primaryScreen()->availableGeometry().size();
            ASSERT_EQ(QStringLiteral("%1x%2").arg(taken.width()).arg(taken.height()), size);
        }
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

        // A centre's ordinary data: a student of a group with a long name and a 30-letter surname,
        // one of short names beside him, a Latvian speciality, a kit with a year, personnel
        // numbers, runs with dates. The long-named student sorts first.
        rows = makeTicket(3, 3, 0, false, false, -1, "Bilete 12");
        const std::string longGroup = vez::test::cp(kLongGroupName);
        execStatement("UPDATE users SET Surname = " + sqlQuoted(vez::test::cp(kLongSurname)) +
                      ", Name = 'Janis', Patronymic = 'Peteris', Cluster = " + sqlQuoted(longGroup) +
                      ", Inn = '1100004521' WHERE Pupil_ID = " + std::to_string(pupil));
        execStatement("UPDATE spec_rec SET speciality = 'Vilces lidzekla vaditajs', spec_fullname = "
                      "'Vilces lidzekla vaditajs' WHERE kod = " + std::to_string(sesstest::specOf(pupil)));
        execStatement("INSERT INTO users (Surname, Name, Patronymic, kod_spec, Cluster, Inn) VALUES (" +
                      sqlQuoted(vez::test::cp(u8"Юрьева")) + ", 'Ilze', 'Juris', " +
                      std::to_string(sesstest::specOf(pupil)) + ", 'Masinisti 2024', '1100004522')");
        for (const std::string& group : {longGroup, std::string("Masinisti 2024")}) {
            CGroupRec made;
            made.name = group;
            made.createTime = kStart;
            ASSERT_GT(insertGroup(made), 0);
        }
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

    static constexpr const char* kLongGroupName = u8"Группа повышения квалификации машинистов № 100";
    static constexpr const char* kLongSurname = u8"Черноморско-Константинопольский";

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
    {"groups, and the members dialog of a group",
     [](WindowsOnScreenTest& t) {
         modal::queueAnswer(Answer::action(QString::number(CGroupsDlg::kTemplate), [](QDialog& d) {
             screenExpectWhole(&d);
             auto& groups = static_cast<CGroupsDlg&>(d);
             CTreeCtrlGroup* tree = groups.tree();
             const QString name = QString::fromUtf8(WindowsOnScreenTest::kLongGroupName);
             QTreeWidgetItem* group = tree ? tree->itemByName(name) : nullptr;
             EXPECT_NE(group, nullptr);
             if (group) {
                 tree->scrollToItem(group);
                 QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(group).center());
                 screenLookAtModal(QString::number(CGroupMembersDlg::kTemplate));
                 screenPress(&d, CGroupsDlg::Members);
             }
             d.reject();
         }));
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
    // the student's own: the sign-in list, then the ticket choice of an attestation, from his menu
    SCOPED_TRACE("sign-in list");
    modal::queueAnswer(Answer::button(loadLangString(329), IDOK));  // "logged out"
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::InstructorLogOut));
    frame->updateCommands();
    screenLookAtModal(QStringLiteral("130"));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SignIn));
    EXPECT_EQ(modal::queuedAnswers(), 0);
    SCOPED_TRACE("ticket choice");
    sesstest::setServerClock(now);
    ASSERT_EQ(VEZAdmin::getInstance().openSession(pupil), 0);
    frame->updateCommands();
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::Attestation));
    screenExpectWhole(screenShownWindow<CBiletListDlg>());
}

// Read again after another workstation stored a student of a group with a longer name than any
// shown: the list's columns were sized for the first students, the new group shows whole too.
TEST_P(WindowsOnScreenTest, AStudentStoredElsewhereShowsWholeWhenTheListIsReadAgain)
{
    logInInstructor();
    frame->updateCommands();
    CDatabaseDlg* database = studentsDatabase();
    ASSERT_NE(database, nullptr);
    screenExpectWhole(database);
    const char* longerGroup = u8"Группа повышения квалификации машинистов № 100-2024";
    constexpr int kGroupColumn = 4;
    ASSERT_GT(QFontMetrics(database->list()->font()).horizontalAdvance(QString::fromUtf8(longerGroup)),
              database->list()->columnWidth(kGroupColumn));
    execStatement("INSERT INTO users (Surname, Name, Patronymic, kod_spec, Cluster, Inn) VALUES ('Ozolins', 'Andris', "
                  "'Peteris', " + std::to_string(sesstest::specOf(pupil)) + ", " +
                  sqlQuoted(vez::test::cp(longerGroup)) + ", '1100004523')");
    auto* all = database->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(CDatabaseDlg::AllStudentsBox));
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(all->isChecked());
    QTest::mouseClick(all, Qt::LeftButton);  // the list empties
    QTest::mouseClick(all, Qt::LeftButton);  // and is read again
    ASSERT_EQ(database->list()->GetItemCount(), 3);
    screenExpectWhole(database);
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowsOnScreenTest,
                         testing::Values(ScreenLanguage{"Languages/vezrus.lng", "Russian"},
                                         ScreenLanguage{"Languages/vezlat.lng", "Latvian"},
                                         ScreenLanguage{"Languages/vezeng.lng", "English"}),
                         [](const testing::TestParamInfo<ScreenLanguage>& info) { return std::string(info.param.name); });

// The screens of the instructors' workstations. The platform takes a screen's size only when the
// program starts, so the windows' test runs again in a program of its own for each size.
class WindowsOnScreenSizes : public testing::TestWithParam<WindowsScreenSize> {};

TEST_P(WindowsOnScreenSizes, EveryWindowIsInsideTheScreenAndWhole)
{
    if (qEnvironmentVariableIsSet(kWindowsScreenSizeVariable))
        GTEST_SKIP() << "already a run for one screen";
    const WindowsScreenSize size = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QJsonObject screen{{"name", "screen"},      {"x", 0},          {"y", 0},
                             {"width", size.width},  {"height", size.height},
                             {"logicalDpi", 96},     {"logicalBaseDpi", 96}, {"dpr", 1.0}};
    QFile configuration(folder.filePath(QStringLiteral("screen.json")));
    ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
    configuration.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{screen}}}).toJson());
    configuration.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + configuration.fileName());
    environment.insert(QString::fromLatin1(kWindowsScreenSizeVariable),
                       QStringLiteral("%1x%2").arg(size.width).arg(size.height));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=Languages/WindowsOnScreenTest.*")});
    ASSERT_TRUE(run.waitForStarted());
    ASSERT_TRUE(run.waitForFinished(240000)) << "the run did not end";
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                output.contains(QRegularExpression(QStringLiteral("\\[  PASSED  \\] [1-9][0-9]* tests?\\."))))
        << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowsOnScreenSizes,
                         testing::Values(WindowsScreenSize{1280, 1000}, WindowsScreenSize{1024, 768}),
                         [](const testing::TestParamInfo<WindowsScreenSize>& info) {
                             const WindowsScreenSize& size = info.param;
                             return "Screen" + std::to_string(size.width) + "x" + std::to_string(size.height);
                         });
