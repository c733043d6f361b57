#include "shell/TcxMsgBox.h"

#include "platform/qt/ModalSeam.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using modal::Answer;

namespace {

const DialogUnits kUnits{1500, 2000};  // 6 x 16 pixel characters

// Greedy word wrap of a text whose characters are all 10 pixels wide, lines 20 high; a word wider
// than the width stands alone on its line.
QSize fakeMeasure(const QString& text, int width)
{
    int lines = 1, line = 0, widest = 0;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const int w = static_cast<int>(word.size()) * 10;
        if (line > 0 && line + 10 + w > width) {
            ++lines;
            line = 0;
        }
        line += (line > 0 ? 10 : 0) + w;
        widest = std::max(widest, line);
    }
    return QSize(widest, lines * 20);
}

QString paragraph(int words)
{
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << "abcde";
    return list.join(' ');
}

void pressKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

}  // namespace

TEST(MsgBoxLayout, PlacesIconTextAndButtons)
{
    const MsgBoxLayout lay = layoutMsgBox(MsgBoxMetrics(), kUnits, QSize(100, 40), QSize(32, 32), QSize(30, 13), 2);
    EXPECT_EQ(lay.button, QSize(80, 29));  // least width 60 plus 2 x 10; caption 13 plus 2 x 8
    EXPECT_EQ(lay.client, QSize(200, 117));  // the button row (170) is wider than icon and text (147)
    EXPECT_EQ(lay.icon, QRect(15, 20, 32, 32));
    EXPECT_EQ(lay.text, QRect(72, 20, 102, 40));
    ASSERT_EQ(lay.buttons.size(), 2u);
    EXPECT_EQ(lay.buttons[0], QRect(15, 74, 80, 29));
    EXPECT_EQ(lay.buttons[1], QRect(105, 74, 80, 29));
}

TEST(MsgBoxLayout, TextAloneAndNoButtons)
{
    const MsgBoxLayout lay = layoutMsgBox(MsgBoxMetrics(), kUnits, QSize(300, 20), QSize(), QSize(0, 0), 0);
    EXPECT_TRUE(lay.icon.isNull());
    EXPECT_EQ(lay.client, QSize(330, 84));
    EXPECT_EQ(lay.text, QRect(14, 20, 302, 20));
    EXPECT_TRUE(lay.buttons.empty());

    MsgBoxMetrics gap;
    gap.iconTextGap = -20;  // the three-button language box
    const MsgBoxLayout tight = layoutMsgBox(gap, kUnits, QSize(100, 40), QSize(32, 32), QSize(30, 13), 3);
    EXPECT_EQ(tight.client.width(), 15 + 3 * 80 + 2 * 10 + 15);
    EXPECT_EQ(tight.text.left(), (tight.client.width() + 15 - 30 + 32 - 102 - 15) / 2);

    // a text nearly as wide as the buttons would start under the icon: it starts beside it and
    // the box grows by as much
    const MsgBoxLayout wide = layoutMsgBox(gap, kUnits, QSize(255, 20), QSize(32, 32), QSize(30, 13), 3);
    EXPECT_EQ(wide.text.left(), 15 + 32 + 6);
    EXPECT_EQ(wide.client.width(), wide.text.right() + 1 + 15);
    EXPECT_FALSE(wide.text.intersects(wide.icon));
    ASSERT_EQ(wide.buttons.size(), 3u);
    EXPECT_EQ(wide.buttons[0].left(), (wide.client.width() - (3 * 80 + 2 * 10)) / 2);
}

TEST(MsgBoxWidthSearch, FindsTheNarrowestWidthOfTheSameHeight)
{
    struct Row {
        const char* name;
        QString text;
        int screen;
        QSize expected;
    };
    const Row table[] = {
        {"one line stays one", "Hello world", 1000, QSize(110, 20)},
        {"long paragraph", paragraph(30), 1000, QSize(470, 80)},
        {"unbreakable word", "Supercalifragilistic", 300, QSize(200, 20)},
        {"empty", "", 800, QSize(0, 20)},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(searchTextSize(row.screen, [&](int w) { return fakeMeasure(row.text, w); }), row.expected);
    }
}

// The answer is never taller than the text at half the screen, whatever the last probe was.
TEST(MsgBoxWidthSearch, NeverTallerThanTheFirstProbe)
{
    for (int words : {7, 13, 30, 61})
        for (int screen = 300; screen < 1400; screen += 37) {
            const QString text = paragraph(words);
            const QSize found = searchTextSize(screen, [&](int w) { return fakeMeasure(text, w); });
            EXPECT_EQ(found.height(), fakeMeasure(text, screen / 2).height()) << words << " words, screen " << screen;
            EXPECT_LE(found.width(), std::max(screen / 2, 50));
        }
}

TEST(TcxMsgBox, EscWithoutEscapeButtonDoesNothingAndEnterTakesTheDefault)
{
    CTcxMsgBox box;
    box.setText("Save the changes?");
    box.addButtonText(IDOK, true, false, "OK");
    box.addButtonText(IDCANCEL, false, false, "Cancel");
    modal::queueAnswer(Answer::action("Save the changes?", [](QDialog& d) {
        auto& b = static_cast<CTcxMsgBox&>(d);
        pressKey(b.focusWidget(), Qt::Key_Escape);
        b.close();
        EXPECT_TRUE(b.isVisible());
        EXPECT_FALSE(b.windowFlags() & Qt::WindowCloseButtonHint);
        pressKey(b.focusWidget(), Qt::Key_Return);
    }));
    EXPECT_EQ(box.DoModal(), IDOK);
}

TEST(TcxMsgBox, EnterOnAnotherButtonChoosesThatButton)
{
    CTcxMsgBox box;
    box.setText("Delete?");
    box.addButtonText(IDYES, false, false, "Yes");
    box.addButtonText(IDNO, true, false, "No");
    modal::queueAnswer(Answer::action("Delete?", [](QDialog& d) {
        auto& b = static_cast<CTcxMsgBox&>(d);
        b.button(IDYES)->setFocus();
        pressKey(b.button(IDYES), Qt::Key_Enter);
    }));
    EXPECT_EQ(box.DoModal(), IDYES);
    EXPECT_EQ(box.defaultId(), IDYES);
}

TEST(TcxMsgBox, WithoutButtonsOnlyEnterEndsItWithMinusOne)
{
    CTcxMsgBox box;
    box.setText("Working");
    modal::queueAnswer(Answer::key("Working", Qt::Key_Return));
    EXPECT_EQ(box.DoModal(), -1);
}

TEST(TcxMsgBox, CloseAndEscGiveTheEscapeButton)
{
    for (bool byClose : {true, false}) {
        CTcxMsgBox box;
        box.setText("Stop?");
        box.addButtonText(IDOK, true, false, "OK");
        box.addButtonText(IDCANCEL, false, true, "Cancel");
        modal::queueAnswer(Answer::action("Stop?", [byClose](QDialog& d) {
            EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
            if (byClose)
                d.close();
            else
                pressKey(&d, Qt::Key_Escape);
        }));
        EXPECT_EQ(box.DoModal(), IDCANCEL);
    }
}

TEST(TcxMsgBox, SizesItselfToItsText)
{
    CTcxMsgBox box;
    box.setText(paragraph(40));
    box.addButtonText(IDOK, true, true, "OK");
    box.setStandardIcon(StandardIcon::Information);
    box.prepare();
    const QLabel* text = box.findChild<QLabel*>("c65535");
    ASSERT_TRUE(text);
    // the text's own lines fit the label: wrapping at the label's width keeps its height
    const QFontMetrics fm(box.font());
    const QRect need = fm.boundingRect(QRect(0, 0, text->width(), 100000), Qt::TextWordWrap, box.text());
    EXPECT_LE(need.height(), text->height());
    EXPECT_GT(text->x(), box.findChild<QLabel*>("icon")->geometry().right());
    EXPECT_LE(text->geometry().right(), box.width());
    EXPECT_LT(box.button(IDOK)->y(), box.height());
    EXPECT_GT(box.button(IDOK)->y(), text->geometry().bottom());
}

// A box with a short message is still wide enough for its title in the window manager's title
// bar (written bold, beside the window's icon and its buttons): "Правильно!" under the program's
// name, and a caption longer than the message; the message and the button stay centred.
TEST(TcxMsgBox, IsWideEnoughForItsTitle)
{
    const struct {
        const char* text;
        const char* caption;
    } cases[] = {
        {u8"Правильно!", nullptr},
        {u8"Pareizi!", nullptr},
        {u8"Правильно!", u8"Ошибка открытия файла вопросов"},
        {"OK", u8"Dzēst piezīmi izvēlētajiem ierakstiem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CTcxMsgBox box;
        box.setText(QString::fromUtf8(c.text));
        if (c.caption)
            box.setCaption(QString::fromUtf8(c.caption));
        box.addButtonText(IDOK, true, true, "OK");
        box.setStandardIcon(StandardIcon::Information);
        box.prepare();
        QFont bold = box.font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        // the icon and two buttons of a title bar, each at least a line high
        EXPECT_GE(box.width(), fm.horizontalAdvance(box.windowTitle()) + 3 * fm.height()) << box.windowTitle().toStdString();
        const QLabel* text = box.findChild<QLabel*>("c65535");
        ASSERT_TRUE(text);
        EXPECT_LE(text->geometry().right(), box.width());
        const QRect ok = box.button(IDOK)->geometry();
        EXPECT_LE(std::abs(ok.center().x() - box.width() / 2), 1);
    }
}
