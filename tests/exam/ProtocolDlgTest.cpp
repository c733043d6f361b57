#include "ExamFixture.h"

#include <QTest>

#include "data/Report.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/TextCodec.h"

#include "../shell/PdfText.h"
#include "support_qt/TypedText.h"
#include "platform/qt/PrintDialog.h"
#include "shell/SharedPrinter.h"
#include "support_qt/CutTexts.h"
#include "support_qt/PrintQueueCases.h"
#include "support_qt/TypedEntry.h"

#include "exam/ProtocolExport.h"

#include <QAbstractButton>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace examtest;

namespace {

QString buttonText(const CDialogBase& d, int id)
{
    auto* b = d.control<QAbstractButton>(id);
    return b ? b->text() : QString();
}

std::string value(CListCtrl& list, const QString& caption)
{
    return protocolValue(list, caption);
}

struct StandInParent : IParentDialog {
    int shown = 0, hidden = 0;
    void showDialog() override { ++shown; }
    void hideDialog() override { ++hidden; }
};

}  // namespace

class ProtocolDlgTest : public ExamTest {
protected:
    // An attestation over two questions, the first answered wrong; the id of its result row.
    int attestation(const std::string& ticketName, bool control)
    {
        setKeyInt(0, "attest_mode");
        const auto rows = makeTicket(control ? 30 : 2, control ? 30 : 2, 0, false, control, -1, ticketName);
        EXPECT_NE(open(kRunKindAttestation, rows.ticket), nullptr);
        if (control) {
            modal::queueAnswer(Answer::result(QStringLiteral("не сдано"), IDOK));
            answer("99");
            expectProtocol();
            form().OnFinish();
        } else {
            answer("99");
            expectProtocol();
            answer(key());
        }
        flush();
        VEZAdmin::getInstance().closeSession();
        return int(sesstest::number("SELECT MAX(id) FROM kontr_rec"));
    }
};

TEST_F(ProtocolDlgTest, FinishedRunDetailsToggleBackToTheSummary)
{
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    modal::queueAnswer(Answer::result(kWrong, IDOK));
    answer("9");
    modal::queueAnswer(Answer::result(kRight, IDOK));
    answer(key());
    modal::queueAnswer(Answer::result(kRight, IDOK));
    modal::queueAnswer(Answer::action(kProtocol, [](QDialog& d) {
        auto& p = static_cast<CContrOtchetDlg&>(d);
        CListCtrl& list = *p.list();
        const int summary = p.summaryRowCount();
        EXPECT_EQ(list.GetItemCount(), summary);
        EXPECT_TRUE(buttonText(p, 1220).endsWith(QStringLiteral(" >>")));
        EXPECT_TRUE(p.control(1296)->isEnabled());
        click(p, 1220);
        // an empty row, the heading, an empty row, then one row per answered question
        ASSERT_EQ(list.GetItemCount(), summary + 5);
        EXPECT_TRUE(buttonText(p, 1220).startsWith(QStringLiteral("<< ")));
        EXPECT_EQ(list.GetItemText(summary + 3, 1), QStringLiteral("верно"));
        EXPECT_TRUE(list.GetItemText(summary + 3, 0).startsWith(QStringLiteral("1. ")));
        click(p, 1220);
        EXPECT_EQ(list.GetItemCount(), summary);
        EXPECT_TRUE(buttonText(p, 1220).endsWith(QStringLiteral(" >>")));
        EXPECT_EQ(value(list, QStringLiteral("Вопросов")), "2");
        EXPECT_EQ(value(list, QStringLiteral("Ошибок")), "1");
        EXPECT_EQ(value(list, QStringLiteral("Время")), "00:00:00");
        // Enter on the list is OK, whichever button was clicked last
        p.show();
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Return);
        EXPECT_EQ(list.GetItemCount(), summary) << "Enter toggled the details";
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(p.result(), IDOK);
        if (p.isVisible())
            d.done(IDOK);
    }));
    answer(key());
    flush();
}

// A stored run counts as on a control ticket by the ticket's flag, not by its name.
TEST_F(ProtocolDlgTest, StoredRunReadsTheTicketsControlFlag)
{
    struct Case {
        const char* name;
        bool control;
        bool rightRows;  // rows 450/451 and the rating
        bool markButton;
    };
    const Case cases[] = {
        {"control ticket named without the marker", true, false, false},
        {"\xCA\xEE\xED\xF2\xF0\xEE\xEB\xFC\xED\xFB\xE9 ordinary ticket named with it", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sesstest::emptyTables();
        const int id = attestation(c.name, c.control);
        CReport report;
        ASSERT_EQ(report.loadPerson(pupil), 0);
        ASSERT_EQ(report.loadControl(id), 0);
        CContrDetalDlg dlg(report);
        ASSERT_TRUE(dlg.initDialog());
        EXPECT_EQ(dlg.controlTicket(), c.control);
        CListCtrl& list = *dlg.list();
        EXPECT_EQ(value(list, QStringLiteral("Правильных ответов")) != "<none>", true);
        EXPECT_EQ(value(list, QStringLiteral("Рейтинг")) != "<none>", c.rightRows);
        EXPECT_EQ(dlg.control(1015)->isEnabled(), c.markButton);
        EXPECT_EQ(value(list, QStringLiteral("Фамилия")), "Ivanov");
    }
}

// 1296 in both protocols: the list's rows to the chosen file, which the desktop then opens; a file
// not written or not opened is told.
TEST_F(ProtocolDlgTest, BothProtocolsExportTheirRowsAndTellAFailure)
{
    QStringList opened;
    bool opens = true;
    setProtocolOpener([&](const QString& path) {
        opened << path;
        return opens;
    });
    QTemporaryDir folder;
    auto chooseFile = [&](const QString& name) {
        modal::queueAnswer(Answer::action(QStringLiteral("file"), [&folder, name](QDialog& d) {
            auto& f = static_cast<QFileDialog&>(d);
            f.setDirectory(folder.path());
            f.selectFile(folder.filePath(name));
            d.accept();
        }));
    };
    auto fileText = [&](const QString& name) {
        QFile f(folder.filePath(name));
        return f.open(QIODevice::ReadOnly) ? toQString(f.readAll().toStdString()) : QString();
    };

    // the run just finished
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    modal::queueAnswer(Answer::result(kRight, IDOK));
    answer(key());
    modal::queueAnswer(Answer::result(kRight, IDOK));
    modal::queueAnswer(Answer::action(kProtocol, [&](QDialog& d) {
        chooseFile(QStringLiteral("finished"));
        click(static_cast<CDialogBase&>(d), 1296);
        d.done(IDOK);
    }));
    answer(key());
    flush();
    ASSERT_EQ(opened, QStringList{folder.filePath("finished.xls")});
    EXPECT_TRUE(fileText("finished.xls").contains(QStringLiteral("<td class=txt>Вопросов</td>")));

    // a stored run
    VEZAdmin::getInstance().closeSession();
    const int id = int(sesstest::number("SELECT MAX(id) FROM kontr_rec"));
    CReport report;
    ASSERT_EQ(report.loadPerson(pupil), 0);
    ASSERT_EQ(report.loadControl(id), 0);
    CContrDetalDlg dlg(report);
    ASSERT_TRUE(dlg.initDialog());
    chooseFile(QStringLiteral("stored"));
    click(dlg, 1296);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(fileText("stored.xls").contains(QStringLiteral("<td class=txt>Ivanov</td>")));

    // nothing opens it: the file stays and the user is told where it lies, not that a program is
    // missing for the export
    opens = false;
    chooseFile(QStringLiteral("unopened"));
    modal::queueAnswer(Answer::action(QStringLiteral("Файл сохранён: "), [&](QDialog& d) {
        const QString text = modal::identityText(d);
        EXPECT_TRUE(text.contains(folder.filePath("unopened.xls"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("не назначена")));
        EXPECT_FALSE(text.contains(QStringLiteral("Excel")));
        EXPECT_NE(d.windowTitle(), QStringLiteral("Ошибка"));
        d.done(IDOK);
    }));
    click(dlg, 1296);
    EXPECT_EQ(opened.size(), 3);
    EXPECT_FALSE(fileText("unopened.xls").isEmpty());
    setProtocolOpener(nullptr);
}

// What is typed as the mark is stored as typed or refused with a word; a mark is never wrapped or
// read as "no mark", and a stored mark is removed only when the user says so: "0" is refused like
// any number outside 1-5, a cleared field asks first.
TEST_F(ProtocolDlgTest, TypedMarkIsStoredOrRefusedWithNothingStored)
{
    enum Asked { NotAsked, AnsweredYes, AnsweredNo };
    const struct {
        const char* typed;
        bool refused;
        Asked asked;
        int stored;
    } cases[] = {
        {"4", false, NotAsked, 4},     {"0", true, NotAsked, 2},     {"", false, AnsweredYes, 0},
        {"", false, AnsweredNo, 2},    {"00", true, NotAsked, 2},    {"4294967296", true, NotAsked, 2},
        {"7", true, NotAsked, 2},      {"-1", true, NotAsked, 2},    {"4a", true, NotAsked, 2},
        {"99999999999999999999", true, NotAsked, 2},
    };
    const int id = attestation("Ticket", false);
    const std::string where = " FROM kontr_rec WHERE id = " + std::to_string(id);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\" answered " + std::to_string(c.asked));
        CReport report;
        ASSERT_EQ(report.loadPerson(pupil), 0);
        ASSERT_EQ(report.loadControl(id), 0);
        ASSERT_EQ(report.setMark(2, fromQString(QStringLiteral("Прежнее"))), 0);
        CContrDetalDlg dlg(report);
        ASSERT_TRUE(dlg.initDialog());
        const bool kept = c.refused || c.asked == AnsweredNo;
        modal::queueAnswer(Answer::action(QStringLiteral("215"), [&](QDialog& d) {
            auto& m = static_cast<CDialogBase&>(d);
            auto* mark = m.control<QLineEdit>(1003);
            auto* remark = m.control<QLineEdit>(1004);
            EXPECT_EQ(mark->text(), QStringLiteral("2"));
            vez::test::typeInto(*mark, QString::fromLatin1(c.typed));
            vez::test::typeInto(*remark, QStringLiteral("Повторить раздел"));
            if (c.refused)
                modal::queueAnswer(Answer::result(loadLangString(3004), IDOK));
            if (c.asked != NotAsked)
                modal::queueAnswer(Answer::result(formatLangText(loadLangString(3003), 2),
                                                  c.asked == AnsweredYes ? IDYES : IDNO));
            click(m, IDOK);
            EXPECT_EQ(modal::queuedAnswers(), 0);
            if (kept) {
                EXPECT_TRUE(m.isVisible());
                EXPECT_EQ(mark->text(), QString::fromLatin1(c.typed));  // kept for another try
                click(m, IDCANCEL);
            }
        }));
        click(dlg, 1015);
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(sesstest::number("SELECT ocenka" + where), c.stored);
        EXPECT_EQ(toQString(sesstest::scalar("SELECT prepod_remark" + where)),
                  kept ? QStringLiteral("Прежнее") : QStringLiteral("Повторить раздел"));
        // the protocol shows the stored mark, and nothing for none (never "0")
        EXPECT_EQ(value(*dlg.list(), loadLangString(458)), c.stored > 0 ? std::to_string(c.stored) : std::string());
    }
}

// A run without a mark shows an empty mark in the dialog, and leaving it so stores nothing and
// asks nothing.
TEST_F(ProtocolDlgTest, AnUnmarkedRunShowsNoMarkAndStaysUnmarked)
{
    const int id = attestation("Ticket", false);
    const std::string where = " FROM kontr_rec WHERE id = " + std::to_string(id);
    CReport report;
    ASSERT_EQ(report.loadPerson(pupil), 0);
    ASSERT_EQ(report.loadControl(id), 0);
    ASSERT_EQ(report.setMark(0, std::string()), 0);
    CContrDetalDlg dlg(report);
    ASSERT_TRUE(dlg.initDialog());
    EXPECT_EQ(value(*dlg.list(), loadLangString(458)), "");
    modal::queueAnswer(Answer::action(QStringLiteral("215"), [](QDialog& d) {
        auto& m = static_cast<CDialogBase&>(d);
        EXPECT_EQ(m.control<QLineEdit>(1003)->text(), QString());
        vez::test::typeInto(*m.control<QLineEdit>(1004), QStringLiteral("Без оценки"));
        click(m, IDOK);
        EXPECT_FALSE(m.isVisible());
    }));
    click(dlg, 1015);
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(sesstest::number("SELECT ocenka" + where), 0);
    EXPECT_EQ(toQString(sesstest::scalar("SELECT prepod_remark" + where)), QStringLiteral("Без оценки"));
    EXPECT_EQ(value(*dlg.list(), loadLangString(458)), "");
}

TEST_F(ProtocolDlgTest, CancelShowsTheParentDialogsAndUnregisters)
{
    const int id = attestation("Ticket", false);
    CReport report;
    ASSERT_EQ(report.loadPerson(pupil), 0);
    ASSERT_EQ(report.loadControl(id), 0);
    VEZAdmin& a = VEZAdmin::getInstance();
    StandInParent parent;
    a.registerParentDialog(&parent);
    QWidget opener;
    auto dlg = std::make_unique<CContrDetalDlg>(report, &opener);
    ASSERT_TRUE(dlg->initDialog());
    EXPECT_EQ(a.parentDialogs().size(), 2u);
    EXPECT_FALSE(dlg->control(1141)->isEnabled());  // no question viewer in this build
    dlg->show();
    a.hideParentDialogs();
    EXPECT_TRUE(dlg->isHidden());
    a.showParentDialogs();
    EXPECT_TRUE(dlg->isVisible());
    parent.shown = 0;
    click(*dlg, IDCANCEL);
    EXPECT_EQ(parent.shown, 1);
    EXPECT_TRUE(dlg->isHidden());
    ASSERT_EQ(a.parentDialogs().size(), 1u);
    EXPECT_EQ(a.parentDialogs()[0], &parent);
    a.unregisterParentDialog(&parent);
}

// The protocol printed: the run kind's title on the first page, the date with the instructor's line
// as the header, and the rows.
TEST_F(ProtocolDlgTest, FinishedRunPrintsItsRows)
{
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("protocol.pdf"));
    setSharedPrinterForTests(&printer);
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    modal::queueAnswer(Answer::action(kProtocol, [](QDialog& d) {
        modal::queueAnswer(Answer::action(CPrintDialog::kKey, [](QDialog& p) { p.done(QDialog::Accepted); }));
        click(static_cast<CDialogBase&>(d), 1098);
        d.done(IDOK);
    }));
    form().OnFinish();
    flush();
    setSharedPrinterForTests(nullptr);
    const QString text = pdfPages(dir.filePath("protocol.pdf")).join(QLatin1Char('\n'));
    for (const QString& part : {QStringLiteral("Протокол контрольного тестирования"), QStringLiteral("Инструктор:"),
                                QStringLiteral("Фамилия"), QStringLiteral("Ivanov"), QStringLiteral("Страница 1 из 1")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // the job and the file are the protocol's, not "NVD"
    EXPECT_EQ(printer.docName(), QStringLiteral("Протокол контрольного тестирования"));
    EXPECT_EQ(pdfInfoField(dir.filePath("protocol.pdf"), QStringLiteral("Title")),
              QStringLiteral("Протокол контрольного тестирования"));
}

// A stored run's protocol printed by its button says what the print system did with it, and the
// job is named after the student's protocol.
TEST_F(ProtocolDlgTest, AStoredRunsPrintSaysWhatBecameOfIt)
{
    const int id = attestation("Ticket", false);
    CReport report;
    ASSERT_EQ(report.loadPerson(pupil), 0);
    ASSERT_EQ(report.loadControl(id), 0);
    CContrDetalDlg dlg(report);
    ASSERT_TRUE(dlg.initDialog());
    printcases::printThroughEachQueue([&] { click(dlg, 1098); }, false,
                                      [](const printcases::QueueCase& c, QPrinter& printer) {
                                          if (c.taken)
                                              EXPECT_EQ(printer.docName(), QStringLiteral("Протокол тестирования Ivanov"));
                                      });
}

// Print to file proposes the protocol's own name in the user's documents folder, not the file of
// the document printed before, nor "print.pdf". A name too long for a folder entry (a surname of
// 255 Cyrillic letters, two bytes each) is cut at whole letters to one that can be written.
TEST_F(ProtocolDlgTest, PrintToFileProposesTheProtocolsOwnName)
{
    const int id = attestation("Ticket", false);
    QString longSurname;
    while (longSurname.size() < 255)
        longSurname += QStringLiteral("Константинопольский");
    longSurname.truncate(255);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    for (const QString& surname : {QStringLiteral("Ivanov"), longSurname}) {
        SCOPED_TRACE(surname.size());
        execStatement("UPDATE users SET Surname = '" + utf8ToCp1251(surname.toStdString()) + "' WHERE Pupil_ID = " +
                      std::to_string(pupil));
        CReport report;
        ASSERT_EQ(report.loadPerson(pupil), 0);
        ASSERT_EQ(report.loadControl(id), 0);
        CContrDetalDlg dlg(report);
        ASSERT_TRUE(dlg.initDialog());
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("Students.pdf"));  // the print before went to this file
        printer.setDocName(QStringLiteral("Students"));
        setSharedPrinterForTests(&printer);
        QString proposed;
        modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&proposed](QDialog& d) {
            if (auto* file = d.findChild<QLineEdit*>(QStringLiteral("filename")))
                proposed = file->text();
            d.done(QDialog::Rejected);
        }));
        click(dlg, 1098);
        setSharedPrinterForTests(nullptr);
        const QString whole = QStringLiteral("Протокол тестирования ") + surname;
        const QString name = QFileInfo(proposed).fileName();
        EXPECT_EQ(QFileInfo(proposed).absolutePath(), QDir(folder).absolutePath());
        ASSERT_TRUE(name.endsWith(QStringLiteral(".pdf"))) << name.toStdString();
        const QString stem = name.chopped(4);
        if (surname.size() < 100) {
            EXPECT_EQ(stem, whole);
        } else {
            EXPECT_TRUE(whole.startsWith(stem)) << stem.toStdString();
            EXPECT_GT(stem.size(), 100);
        }
        EXPECT_LE(name.toUtf8().size(), 255);
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << "the name cannot be written: " << file.errorString().toStdString();
    }
}

// The remark takes what its column holds, line breaks included, and refuses what it cannot store
// as typed with a message; nothing is cut.
TEST_F(ProtocolDlgTest, TheRemarkStoresWhatWasEnteredOrRefusesItWithAMessage)
{
    const int id = attestation("Ticket", false);
    const auto remark = [id] { return toQString(sesstest::scalar("SELECT prepod_remark FROM kontr_rec WHERE id = " + std::to_string(id))); };
    for (const vez::test::TypedCase& c : vez::test::typedCases(65535, false, QStringLiteral("K"))) {
        SCOPED_TRACE(c.what);
        execStatement("UPDATE kontr_rec SET prepod_remark = 'before' WHERE id = " + std::to_string(id));
        CReport report;
        ASSERT_EQ(report.loadPerson(pupil), 0);
        ASSERT_EQ(report.loadControl(id), 0);
        CContrDetalDlg dlg(report);
        ASSERT_TRUE(dlg.initDialog());
        modal::queueAnswer(Answer::action(QStringLiteral("215"), [&c](QDialog& d) {
            auto& m = static_cast<CDialogBase&>(d);
            auto* edit = m.control<QLineEdit>(1004);
            edit->setText(QStringLiteral("K"));
            vez::test::enterText(edit, c);
            if (vez::test::refusedOnStore(c)) {
                modal::queueAnswer(vez::test::refusalOnStore(c, QStringLiteral("Замечание")));
                click(m, IDOK);
                EXPECT_EQ(modal::queuedAnswers(), 0);
                EXPECT_FALSE(m.result() == IDOK) << "closed as if stored";
                click(m, IDCANCEL);
                return;
            }
            EXPECT_EQ(edit->text(), c.stored);
            click(m, IDOK);
        }));
        click(dlg, 1015);
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(remark(), vez::test::refusedOnStore(c) ? QStringLiteral("before") : c.stored);
    }
}

// The protocol at the end of a run shows every caption and value whole, in the three languages: a
// long group, speciality and ticket beside the short captions (the group was cut to "машинистов …"
// and the caption of text 471 to "Обращений к тексту вопро…"), and the answers per question. A
// line wider than the list is reached by scrolling sideways.
TEST_F(ProtocolDlgTest, TheFinishedRunsProtocolShowsItsTextsWholeInEveryLanguage)
{
    const std::string group = utf8ToCp1251(u8"Группа повышения квалификации машинистов тепловозов и электропоездов пригородного сообщения");
    const std::string speciality = utf8ToCp1251(u8"Машинист электропоезда (пригородное сообщение, депо Засулаукс)");
    const auto rows = makeTicket(2, 2, 0, false, false, -1, utf8ToCp1251(u8"Билет по тормозам и автосцепке №17, вариант для повторной аттестации"));
    execStatement("UPDATE users SET Cluster = " + sqlQuoted(group) + ", Surname = " +
                  sqlQuoted(utf8ToCp1251(u8"Константинопольский-Засулаукский")) + " WHERE Pupil_ID = " + std::to_string(pupil));
    execStatement("UPDATE spec_rec SET speciality = " + sqlQuoted(speciality) + " WHERE kod = " +
                  std::to_string(sesstest::specOf(pupil)));
    // whole, and within reach: a line wider than the list scrolls sideways to its end
    const auto checkWhole = [](CContrOtchetDlg& p) {
        EXPECT_EQ(cuttexts::cutTexts(p).join('\n').toStdString(), "");
        CListCtrl& list = *p.list();
        int total = 0;
        for (int c = 0; c < list.GetColumnCount(); ++c)
            total += list.columnWidth(c);
        const int beyond = total - list.viewport()->width();
        if (beyond > 0)
            EXPECT_TRUE(list.horizontalScrollBar()->isVisible()) << "the line is wider than the list, which cannot scroll";
        EXPECT_TRUE(QRect(QPoint(0, 0), p.size()).contains(p.childrenRect())) << "a control lies beyond the box";
    };
    const auto checkProtocol = [&](CContrOtchetDlg& p) {
        CListCtrl& list = *p.list();
        EXPECT_EQ(protocolValue(list, loadLangString(439)), toQString(group).toStdString()) << "the group is not in the protocol";
        EXPECT_NE(protocolValue(list, loadLangString(471)), "<none>") << "the row of text 471 is not in the protocol";
        checkWhole(p);
        click(p, 1220);
        checkWhole(p);
        click(p, 1220);
    };
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    modal::queueAnswer(Answer::result(kWrong, IDOK));
    answer("9");
    modal::queueAnswer(Answer::result(kRight, IDOK));
    answer(key());
    modal::queueAnswer(Answer::result(kRight, IDOK));
    // as the run's end opens it, in Russian
    modal::queueAnswer(Answer::action(kProtocol, [&](QDialog& d) {
        auto& p = static_cast<CContrOtchetDlg&>(d);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&p));
        SCOPED_TRACE("1049");
        checkProtocol(p);
        d.done(IDOK);
    }));
    answer(key());
    flush();
    // the same run's protocol in the other two languages
    const int stored = getLanguageId();
    for (int language : {1033, 1063}) {
        SCOPED_TRACE(language);
        setLanguageId(language);
        ASSERT_TRUE(loadLanguageLibrary(findLanguageFile(getLanguageId(), QStringLiteral(VEZ_BIN_DIR "/Languages"))));
        CContrOtchetDlg p(0, frame.get());
        p.initDialog();
        p.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
        checkProtocol(p);
    }
    setLanguageId(stored);
    ASSERT_TRUE(loadLanguageLibrary(QStringLiteral(VEZ_BIN_DIR "/Languages/vezrus.lng")));
}
