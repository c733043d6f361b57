// The student dialog's birth date typed as people type one, the keys and the mouse sent through
// the X server (the suite runs on a virtual display with openbox): a date typed whole, with or
// without its dots, part by part with Tab, into a part clicked, or pasted, is the date stored in
// users.Birth_time; what is no date is refused with a message and stores nothing. Add and edit
// modes, Russian and Latvian interfaces. Skipped where no window manager runs.

#include "ExamDbFixture.h"

#include "exam/AddMenDlg.h"
#include "shell/LangLibrary.h"
#include "support_qt/WmDesk.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPalette>
#include <QStringList>
#include <QTest>

#include <string>

using modal::Answer;

namespace {

// How the person comes to the date before typing.
// TabOntoNoDate: the student has no date, so one Tab reaches the check box, where digits start one.
enum class DateReach { Tab, ClickDay, ClickMonth, ClickYear, CtrlV, MiddleClick, TabOntoNoDate };

struct TypedDateCase {
    const char* what;
    bool add;            // adding a student; else editing the one stored born 20.06.1970
    DateReach reach;
    const char* typed;   // the keys ('\t' a Tab), or the text pasted; "{today}", "{tomorrow}" as dd.mm.yyyy
    const char* stored;  // Birth_time after OK ("{today}" as yyyy-mm-dd); nullptr: refused, nothing stored
};

const TypedDateCase kTypedDates[] = {
    {"whole, with the dots", true, DateReach::Tab, "15.03.1985", "1985-03-15"},
    {"whole, with the dots, over a stored date", false, DateReach::Tab, "15.03.1985", "1985-03-15"},
    {"whole, without the dots", true, DateReach::Tab, "15031985", "1985-03-15"},
    {"short day and month", false, DateReach::Tab, "5.3.1985", "1985-03-05"},
    {"Tab between the parts", true, DateReach::Tab, "15\t03\t1985", "1985-03-15"},
    {"a year after a month of two digits", false, DateReach::Tab, "13.11.1981", "1981-11-13"},
    {"a leap day, not a date of this year", true, DateReach::Tab, "29.02.1988", "1988-02-29"},
    {"whole into the day clicked", false, DateReach::ClickDay, "21.07.1990", "1990-07-21"},
    {"whole into the day clicked, adding", true, DateReach::ClickDay, "15.03.1985", "1985-03-15"},
    {"the day clicked", false, DateReach::ClickDay, "15", "1970-06-15"},
    {"the month clicked", false, DateReach::ClickMonth, "03", "1970-03-20"},
    {"the year clicked", false, DateReach::ClickYear, "1985", "1985-06-20"},
    {"pasted with the keys", false, DateReach::CtrlV, "15.03.1985", "1985-03-15"},
    {"pasted with a middle click", true, DateReach::MiddleClick, "15031985", "1985-03-15"},
    {"no such day", true, DateReach::Tab, "31.02.1985", nullptr},
    {"no such month", false, DateReach::Tab, "15.13.1985", nullptr},
    {"a year of two digits", true, DateReach::Tab, "15.03.85", nullptr},
    {"pasted, not a date", false, DateReach::CtrlV, "15 March 1985", nullptr},
    {"onto a student without a date", false, DateReach::TabOntoNoDate, "15.03.1985", "1985-03-15"},
    {"today", true, DateReach::Tab, "{today}", "{today}"},
    {"tomorrow", true, DateReach::Tab, "{tomorrow}", nullptr},
    {"tomorrow, over a stored date", false, DateReach::Tab, "{tomorrow}", nullptr},
    {"a year ahead", true, DateReach::Tab, "15.03.2999", nullptr},
};

// The case's text with the days that move filled in.
QString dayFilled(const char* text, const char* format)
{
    QString out = QString::fromUtf8(text);
    out.replace(QStringLiteral("{today}"), QDate::currentDate().toString(QString::fromLatin1(format)));
    out.replace(QStringLiteral("{tomorrow}"), QDate::currentDate().addDays(1).toString(QString::fromLatin1(format)));
    return out;
}

class BirthDateTypedWmTest : public ExamDbTest {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        ExamDbTest::SetUp();
        kod = speciality("A");
        existing = student(cp(u8"Иванов"), kod, "0100000001", cp(u8"Иван"), cp(u8"Петрович"));
    }
    void TearDown() override
    {
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));
        ExamDbTest::TearDown();
    }

    std::string birthOf(int id) const
    {
        return column("SELECT DATE(Birth_time) FROM users WHERE Pupil_ID = " + std::to_string(id));
    }

    // A point inside the part (0 day, 1 month, 2 year) of the field's text: after its first digit.
    static QPoint inPart(QLineEdit& edit, int part)
    {
        const QStringList parts = edit.text().split(QLatin1Char('.'));
        int start = 0;
        for (int i = 0; i < part; ++i)
            start += static_cast<int>(parts.value(i).size()) + 1;
        for (int x = 0; x < edit.width(); ++x)
            if (edit.cursorPositionAt(QPoint(x, edit.height() / 2)) == start + 1)
                return QPoint(x + 1, edit.height() / 2);
        return QPoint(-1, -1);
    }

    // Keys typed through the X server, '\t' as Tab.
    static void typeKeys(const QString& keys)
    {
        const QStringList pieces = keys.split(QLatin1Char('\t'));
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                wmdesk::pressKey(Qt::Key_Tab);
            wmdesk::typeText(pieces[i]);
        }
    }

    // Runs the case in the dialog shown as the instructor sees it; OK by the Enter key.
    void runCase(const TypedDateCase& c, const QString& language)
    {
        SCOPED_TRACE(language.toStdString() + ": " + c.what);
        execStatement("DELETE FROM users WHERE Pupil_ID <> " + std::to_string(existing));
        const bool noDate = c.reach == DateReach::TabOntoNoDate;
        execStatement(std::string("UPDATE users SET Birth_time = '") +
                      (noDate ? "0000-00-00 00:00:00" : "1970-06-20 00:00:00") +
                      "' WHERE Pupil_ID = " + std::to_string(existing));
        CAddMenDlg d(c.add, QString());
        d.studentId = c.add ? 0 : existing;
        ASSERT_TRUE(d.initDialog());
        if (c.add) {
            d.control<QLineEdit>(1044)->setText(QString::fromUtf8(u8"Петров"));
            d.control<QLineEdit>(1045)->setText(QString::fromUtf8(u8"Пётр"));
            d.control<QLineEdit>(1006)->setText(QString::fromUtf8(u8"Петрович"));
            d.control<QComboBox>(1116)->setCurrentIndex(0);
            d.control<QComboBox>(1314)->setCurrentIndex(0);
            d.control<QLineEdit>(1299)->setText(QStringLiteral("22222222"));
        }
        auto* picker = d.control<CBirthDatePicker>(1135);
        ASSERT_TRUE(picker);
        // the field's text, whatever kind of field holds it
        QLineEdit* edit = picker->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        const auto inField = [edit] {
            return QApplication::focusWidget() == edit || QApplication::focusWidget() == edit->parentWidget();
        };
        d.move(40, 40);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        ASSERT_TRUE(wmdesk::waitManaged(&d));
        wmdesk::settle();

        const QString typed = dayFilled(c.typed, "dd.MM.yyyy");
        switch (c.reach) {
        case DateReach::Tab:
        case DateReach::TabOntoNoDate:
        case DateReach::CtrlV: {
            // from the patronymic one Tab, as a person goes through the dialog; the Tab waits until
            // the click has given the dialog the keyboard (late from a loaded window manager)
            QLineEdit* patronymic = d.control<QLineEdit>(1006);
            wmdesk::clickInto(patronymic);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return d.isActiveWindow() && QApplication::focusWidget() == patronymic; }, 30000));
            wmdesk::pressKey(Qt::Key_Tab);
            if (noDate)
                ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == picker->checkBox(); }, 30000));
            else
                ASSERT_TRUE(QTest::qWaitFor(inField, 30000)) << "Tab reached "
                                                     << (QApplication::focusWidget()
                                                             ? QApplication::focusWidget()->metaObject()->className()
                                                             : "nothing");
            if (c.reach != DateReach::CtrlV) {
                typeKeys(typed);
            } else {
                QApplication::clipboard()->setText(typed);
                wmdesk::pressKeys("Ctrl+V");
            }
            break;
        }
        case DateReach::ClickDay:
        case DateReach::ClickMonth:
        case DateReach::ClickYear: {
            const QPoint at = inPart(*edit, static_cast<int>(c.reach) - static_cast<int>(DateReach::ClickDay));
            ASSERT_GE(at.x(), 0) << edit->text().toStdString();
            wmdesk::clickInto(edit, at);
            typeKeys(typed);
            break;
        }
        case DateReach::MiddleClick:
            QApplication::clipboard()->setText(typed, QClipboard::Selection);
            wmdesk::clickAt(edit->mapToGlobal(inPart(*edit, 0)), Qt::MiddleButton);
            break;
        }
        wmdesk::settle();
        const long long before = count("SELECT COUNT(*) FROM users");
        const bool ahead = c.stored == nullptr && QDate::fromString(typed, QStringLiteral("dd.MM.yyyy")).isValid();
        if (!c.stored) {
            const QString refusal = text(ahead ? 3470 : 3231);
            modal::queueAnswer(Answer::button(refusal.left(refusal.indexOf(QStringLiteral("%1%"))), IDOK));
        }
        wmdesk::pressKey(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible() || modal::queuedAnswers() == 0; }, 10000));
        wmdesk::settle();
        if (!c.stored) {
            EXPECT_EQ(modal::queuedAnswers(), 0) << "no refusal was said; the field showed "
                                                 << edit->text().toStdString();
            EXPECT_TRUE(d.isVisible()) << "the dialog ended";
            EXPECT_EQ(count("SELECT COUNT(*) FROM users"), before);
            EXPECT_EQ(birthOf(existing), "1970-06-20");
            EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red)) << "the field is not marked";
            d.done(IDCANCEL);
            return;
        }
        ASSERT_FALSE(d.isVisible()) << "the dialog is still open, its field showing " << edit->text().toStdString();
        ASSERT_EQ(d.result(), IDOK);
        EXPECT_EQ(birthOf(c.add ? d.studentId : existing), dayFilled(c.stored, "yyyy-MM-dd").toStdString())
            << "the field showed " << edit->text().toStdString();
    }

    int kod = 0, existing = 0;
};

}  // namespace

TEST_F(BirthDateTypedWmTest, ADateTypedIsTheDateStoredAndNoDateIsRefused)
{
    for (const char* language : {"rus", "lat"}) {
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vez%1.lng").arg(QLatin1String(language)))));
        setUnnamedGroupDisplayName(loadLangString1251(551));
        for (const TypedDateCase& c : kTypedDates)
            runCase(c, QLatin1String(language));
    }
}
