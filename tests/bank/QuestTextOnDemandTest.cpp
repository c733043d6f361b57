// The question editor over a node whose rich texts are parsed only when they are needed: what the
// user never looked at is stored back byte for byte, what is shown later draws, an edit changes its
// own item alone, and the print and a reading of the text reach questions never shown.

#include "EditorInMainFrame.h"

#include "bank/ViewQuest.h"
#include "bank/archive/QuestArchive.h"
#include "data/QuestionDocumentCheck.h"
#include "platform/core/CompoundFile.h"
#include "platform/qt/PrintDialog.h"
#include "shell/LangLibrary.h"
#include "../shell/PdfText.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <map>
#include <tuple>

using modal::Answer;

namespace {

constexpr int kQuestions = 3;
constexpr int kVariants = 2;
constexpr std::uint16_t kTagOfALaterBuild = 77;

// (question, kind, variant number) of an item
using ItemKey = std::tuple<int, int, int>;

class QuestTextOnDemandTest : public EditorInMainFrameTest {
protected:
    void SetUp() override
    {
        EditorInMainFrameTest::SetUp();
        // the node replaced by three questions of a body and two variants each, stored as another
        // build wrote them: short hand-made rich text and a field this build does not know
        editor->document()->SetModifiedFlag(false);
        delete editor.data();
        CQuestHeader header;
        ASSERT_EQ(selectFileInfo(header, kNode), 0);
        execStatement("DELETE FROM file_data WHERE info_id = " + std::to_string(header.infoId));
        for (int q = 1; q <= kQuestions; ++q) {
            for (int v = 0; v <= kVariants; ++v) {
                QuestItemRecord r;
                r.questNum = q;
                r.kind = v == 0 ? 0 : 1;
                r.variantValue = v == 0 ? kVariants : v;
                if (v == 0)
                    r.answerKey = "1";
                r.x = 30;
                r.y = v == 0 ? -30 : -60 - 60 * v;
                r.sizeCx = 300;
                r.sizeCy = -40;
                r.object.classId = richTextClassId();
                const std::string html = "<p style='font-size:16pt'>" + word(q, v) + "</p>";
                r.object.fields = joinEnvelopeFields({{kTagRichTextHtml, html}, {kTagOfALaterBuild, "kept"}});
                std::string image;
                ASSERT_TRUE(compound::writeContents(writeItemImage(r), image));
                int row = 0;
                ASSERT_EQ(insertFileData(image, header.infoId, false, q, row), 0);
                stored[{q, r.kind, v}] = r.object;
            }
        }
        execStatement("UPDATE razdel_rec SET numb_vopr = 3 WHERE id = 810");
        execStatement("UPDATE file_info SET last_quest_num = 3, object_count = 9 WHERE razdel_id = 810");
        ASSERT_NO_FATAL_FAILURE(openEditor());
        editor->show();
        QCoreApplication::processEvents();
        view = editor->findChild<CViewQuest*>();
        ASSERT_NE(view, nullptr);
    }

    static std::string word(int q, int v) { return "Q" + std::to_string(q) + "item" + std::to_string(v); }

    static ItemKey keyOf(const CQuestClientItem& item)
    {
        return {item.questNum, item.kind, item.kind == 0 ? 0 : item.variantNumber()};
    }
    CQuestClientItem* itemOf(int q, int v) const
    {
        for (const auto& item : editor->document()->items())
            if (keyOf(*item) == ItemKey{q, v == 0 ? 0 : 1, v})
                return item.get();
        return nullptr;
    }
    CRichTextObject* textOf(int q, int v) const
    {
        CQuestClientItem* item = itemOf(q, v);
        return item ? dynamic_cast<CRichTextObject*>(item->object()) : nullptr;
    }

    // The objects of the node's rows as the database holds them now.
    static std::map<ItemKey, ObjectData> storedObjects()
    {
        std::map<ItemKey, ObjectData> out;
        CQuestHeader header;
        EXPECT_EQ(selectFileInfo(header, kNode), 0);
        std::vector<CQuestItemRow> rows;
        EXPECT_EQ(loadFileData(header.infoId, 0, rows), 0);
        for (const CQuestItemRow& row : rows) {
            std::string contents;
            EXPECT_EQ(compound::readContents(row.data, contents), compound::ReadStatus::Ok);
            const QuestItemRecord r = readItemImage(contents);
            out[{r.questNum, r.kind, r.kind == 0 ? 0 : r.variantValue}] = r.object;
        }
        return out;
    }

    // Shows question n as the user does: the question list's entry chosen with the keyboard.
    void showQuestion(int n)
    {
        QComboBox* combo = editor->form()->combo();
        combo->setFocus();
        while (combo->currentIndex() + 1 < n)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() + 1 > n)
            QTest::keyClick(combo, Qt::Key_Up);
        QCoreApplication::processEvents();
    }

    // Dark pixels the view shows inside an item.
    int darkPixelsIn(const CQuestClientItem& item)
    {
        QCoreApplication::processEvents();
        const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect inside = view->deviceRect(item.itemRect()).adjusted(3, 3, -3, -3) & shown.rect();
        int dark = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (qGray(shown.pixel(x, y)) < 100)
                    ++dark;
        return dark;
    }

    std::map<ItemKey, ObjectData> stored;
    CViewQuest* view = nullptr;
};

}  // namespace

TEST_F(QuestTextOnDemandTest, WhatWasNotEditedIsStoredAsReadAndAnEditChangesItsItemAlone)
{
    ASSERT_EQ(editor->document()->items().size(), std::size_t(kQuestions * (kVariants + 1)));
    // opening parsed the question shown, nothing else
    for (int q = 1; q <= kQuestions; ++q)
        for (int v = 0; v <= kVariants; ++v) {
            ASSERT_NE(textOf(q, v), nullptr);
            EXPECT_EQ(textOf(q, v)->isParsed(), q == 1) << q << " " << v;
        }
    // a reading of a text never shown (what a search does) gets it, and leaves it as stored
    EXPECT_EQ(textOf(3, 2)->document().toPlainText().toStdString(), word(3, 2));

    // a change of the help tag saved: every item goes back byte for byte, shown, read or not
    typeTag(QStringLiteral("x"));
    ASSERT_TRUE(clickButton(CQuestFormView::kSave));
    EXPECT_FALSE(editor->document()->IsModified());
    EXPECT_EQ(storedObjects(), stored);

    // the body of question 2 edited in its editor (opened by a double click): that item alone changes
    showQuestion(2);
    CQuestClientItem* body = itemOf(2, 0);
    ASSERT_EQ(editor->document()->currentItem, body);
    modal::queueAnswer(Answer::action("7100", [](QDialog& d) {
        auto* edit = d.findChild<QTextEdit*>(QStringLiteral("c1000"));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Changed"));
        d.done(IDOK);
    }));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->deviceRect(body->itemRect()).center());
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_TRUE(editor->document()->IsModified());
    // stored as the window closes: Yes to its question
    modal::queueAnswer(Answer::button(loadLangString(325), IDYES));
    ASSERT_TRUE(clickButton(32900));
    EXPECT_EQ(modal::queuedAnswers(), 0);

    const auto now = storedObjects();
    ASSERT_EQ(now.size(), stored.size());
    for (const auto& [key, data] : stored) {
        SCOPED_TRACE(testing::Message() << std::get<0>(key) << " " << std::get<2>(key));
        if (key == ItemKey{2, 0, 0}) {
            const auto html = findEnvelopeField(now.at(key).fields, kTagRichTextHtml);
            ASSERT_TRUE(html.has_value());
            QTextDocument back;
            back.setHtml(QString::fromStdString(*html));
            EXPECT_EQ(back.toPlainText(), QStringLiteral("Changed"));
        } else {
            EXPECT_EQ(now.at(key), data);
        }
    }
}

TEST_F(QuestTextOnDemandTest, QuestionsShownLaterDrawAndThePrintReachesThoseNeverShown)
{
    // the first question drawn at opening; the third drawn when the user goes to it
    EXPECT_GT(darkPixelsIn(*itemOf(1, 0)), 20);
    showQuestion(3);
    for (int v = 0; v <= kVariants; ++v)
        EXPECT_GT(darkPixelsIn(*itemOf(3, v)), 20) << v;
    EXPECT_FALSE(textOf(2, 1)->isParsed());

    // every question printed from the menu bar, the second's texts among them
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
    modal::queueAnswer(Answer::action(QString::fromLatin1(CPrintDialog::kKey), [&](QDialog& d) {
        QPrinter* p = static_cast<QPrintDialog&>(d).printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        d.done(QDialog::Accepted);
    }));
    ASSERT_TRUE(chooseFromMenu(32850));
    const QString printed = pdfPages(pdf).join(QLatin1Char('\n'));
    for (int q = 1; q <= kQuestions; ++q)
        for (int v = 0; v <= kVariants; ++v)
            EXPECT_TRUE(printed.contains(QString::fromStdString(word(q, v)))) << word(q, v);
    // printing changed nothing to store
    EXPECT_FALSE(editor->document()->IsModified());
}
