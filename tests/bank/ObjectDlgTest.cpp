// The rich-text item editor: its tools, and that what they make survives the ".qst" file and
// the database form.

#include "BankFixture.h"
#include "QuestSamples.h"

#include "bank/ObjectDlg.h"
#include "bank/QuestObject.h"
#include "data/DataCall.h"
#include "platform/qt/ColorDialog.h"
#include "platform/qt/MessageBoxIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QUrl>

using modal::Answer;

namespace {

// Upper half red, lower half blue.
QImage twoColours(int w, int h)
{
    // The image is filled blue and then its top h/2 rows are painted red, so a 40 × 20 picture
    // holds 400 pixels of each colour.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, w, h / 2, Qt::red);
    return image;
}

void press(QDialog& d, int id)
{
    // Tool buttons are found by the object name "c" plus their id. A hidden or disabled tool fails
    // the assertion instead of being clicked silently.
    auto* b = d.findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(!b->isHidden() && b->isEnabled()) << id;
    b->click();
}

QTextEdit* editorOf(QDialog& d)
{
    // The text field has the object name "c1000". The result is null if the dialog has no such
    // child.
    return d.findChild<QTextEdit*>(QStringLiteral("c1000"));
}

void selectAll(QDialog& d)
{
    QTextEdit* e = editorOf(d);
    QTextCursor c = e->textCursor();
    c.select(QTextCursor::Document);
    e->setTextCursor(c);
}

// The first picture of a text and how many pixels of each colour it draws.
struct DrawnPicture {
    bool found = false;
    int red = 0;
    int blue = 0;
};
// found comes from the text's fragments, while red and blue come from drawing the whole document.
// A picture that is present but not drawn at full size therefore shows as found with low counts.
DrawnPicture drawnPicture(QTextDocument& doc)
{
    DrawnPicture out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out.found = true;
    // Lays the text out at its natural width. The canvas gets one extra pixel each way so an empty
    // document still gives a non-empty image. Only exact pure red and blue pixels are counted, so
    // text and blended edges do not add to the counts.
    doc.setTextWidth(-1);
    QImage canvas(doc.size().toSize() + QSize(1, 1), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        doc.drawContents(&p);
    }
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            out.red += canvas.pixel(x, y) == qRgb(255, 0, 0);
            out.blue += canvas.pixel(x, y) == qRgb(0, 0, 255);
        }
    return out;
}

}  // namespace

class ObjectDlgTest : public BankDbTest {
protected:
    void SetUp() override
    {
        BankDbTest::SetUp();
        CInstructor::getInstance().loggedIn = true;
        // Empties file_info before every test, so rows left by an earlier test cannot be read back
        // here.
        execStatement("DELETE FROM file_info");
        picturePath = folder.filePath(QStringLiteral("p.png"));
        // This is the picture that the file chooser answers pick. The pixel checks below depend on
        // its 40 × 20 size.
        ASSERT_TRUE(twoColours(40, 20).save(picturePath));
    }

    // An answer to the file chooser that picks path.
    Answer chooseFile(const QString& path)
    {
        // Keyed "file": when the file chooser opens, the answer moves it into the temporary
        // folder, selects path and accepts, as if the user had picked that file.
        return Answer::action("file", [this, path](QDialog& d) {
            auto& f = static_cast<QFileDialog&>(d);
            f.setDirectory(folder.path());
            f.selectFile(path);
            d.accept();
        });
    }

    QTemporaryDir folder;
    QString picturePath;
};

TEST_F(ObjectDlgTest, FormattingAndAPictureSurviveTheFileAndTheDatabase)
{
    CDocQuest doc;
    QuestContent sample = samples::document();
    sample.items.erase(sample.items.begin() + 2);  // no Flash item: no clip to import
    ASSERT_TRUE(doc.loadContents(writeQuestContent(sample)));
    auto text = std::make_unique<CRichTextObject>(richTextClassId());
    text->setHtml(QStringLiteral("<p>Первый абзац</p><p>второй</p>"));
    CQuestClientItem* item = doc.items()[0].get();
    item->setObject(std::move(text));

    // Every tool acts on the selection made by selectAll, so both paragraphs take the formatting
    // and the bullet list.
    modal::queueAnswer(Answer::action("7100", [this](QDialog& d) {
        auto& dlg = static_cast<CObjectDlg&>(d);
        selectAll(d);
        press(d, CObjectDlg::kBold);
        press(d, CObjectDlg::kItalic);
        press(d, CObjectDlg::kUnderline);
        // Queued before the colour button is pressed, because pressing it opens the colour dialog
        // at once and that dialog takes the next queued answer.
        modal::queueAnswer(Answer::action(CColorDialog::kKey, [](QDialog& c) {
            static_cast<QColorDialog&>(c).setCurrentColor(QColor(0, 128, 0));
            c.accept();
        }));
        press(d, CObjectDlg::kColour);
        // Emitting textActivated stands in for the user picking size 16 from the combo box.
        emit dlg.control<QComboBox>(CObjectDlg::kSize)->textActivated(QStringLiteral("16"));
        press(d, CObjectDlg::kAlignCentre);
        press(d, CObjectDlg::kBullets);
        EXPECT_TRUE(dlg.control<QAbstractButton>(CObjectDlg::kBullets)->isChecked());
        // the picture goes after the text
        QTextCursor end = editorOf(d)->textCursor();
        end.movePosition(QTextCursor::End);
        editorOf(d)->setTextCursor(end);
        modal::queueAnswer(chooseFile(picturePath));
        press(d, CObjectDlg::kPictureFile);
        // undo takes the picture back, redo brings it again
        press(d, CObjectDlg::kUndo);
        // One undo removes the whole picture and one redo restores it, as drawnPicture's found
        // flag shows.
        EXPECT_FALSE(drawnPicture(*editorOf(d)->document()).found);
        press(d, CObjectDlg::kRedo);
        EXPECT_TRUE(drawnPicture(*editorOf(d)->document()).found);
        d.done(IDOK);
    }));
    // Opens the editor modally over the item's object. The queued "7100" answer edits and accepts
    // it, and after that the document counts as modified.
    ASSERT_TRUE(item->openObject(nullptr));
    EXPECT_TRUE(doc.IsModified());

    // Checks the first paragraph's formatting, that the second paragraph shares its bullet list,
    // and that the picture draws at full size. The same check runs on the object as edited, as
    // read back from a ".qst" file and as loaded from the database.
    const auto check = [](const CQuestObject* object, const char* where) {
        SCOPED_TRACE(where);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->kind(), ObjectKind::RichText);
        QTextDocument& t = static_cast<const CRichTextObject*>(object)->document();
        const QTextBlock first = t.begin();
        EXPECT_EQ(first.text(), QStringLiteral("Первый абзац"));
        const QTextCharFormat f = first.begin().fragment().charFormat();
        EXPECT_EQ(f.fontWeight(), QFont::Bold);
        EXPECT_TRUE(f.fontItalic());
        EXPECT_TRUE(f.fontUnderline());
        EXPECT_EQ(f.foreground().color(), QColor(0, 128, 0));
        EXPECT_DOUBLE_EQ(f.fontPointSize(), 16.0);
        EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        ASSERT_NE(first.textList(), nullptr);
        EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDisc);
        EXPECT_EQ(first.next().textList(), first.textList());
        const DrawnPicture p = drawnPicture(t);
        EXPECT_TRUE(p.found);
        EXPECT_GE(p.red, 390);  // 40 x 10 red, 40 x 10 blue, drawn at their own size
        EXPECT_GE(p.blue, 390);
    };
    check(item->object(), "edited");

    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "q.qst";
    ASSERT_TRUE(doc.saveQstFile(file));
    CDocQuest fromFile;
    ASSERT_TRUE(fromFile.openQstFile(file));
    check(fromFile.items()[0]->object(), "file");

    // The same number 41 goes to the save and the load; both calls return 0 here on success.
    ASSERT_EQ(doc.saveToDb(41), 0);
    CDocQuest fromDb;
    ASSERT_EQ(fromDb.loadFromDb(41, 0, nullptr), 0);
    check(fromDb.items()[0]->object(), "database");
}

TEST_F(ObjectDlgTest, ListsToggleAndSwitchStyle)
{
    CObjectDlg dlg;
    dlg.setHtml(QStringLiteral("<p>a</p><p>b</p>"), false);
    QTextEdit* e = dlg.editor();
    QTextCursor c = e->textCursor();
    c.select(QTextCursor::Document);
    e->setTextCursor(c);
    // Toggling a list over both selected blocks puts them into one list with a count of 2.
    dlg.toggleList(QTextListFormat::ListDecimal);
    ASSERT_NE(e->document()->begin().textList(), nullptr);
    EXPECT_EQ(e->document()->begin().textList()->count(), 2);
    dlg.toggleList(QTextListFormat::ListDisc);  // another style: the same list, restyled
    EXPECT_EQ(e->document()->begin().textList()->format().style(), QTextListFormat::ListDisc);
    dlg.toggleList(QTextListFormat::ListDisc);  // the same style again: out of the list
    // Leaving the list must also reset the indent that the list gave each block.
    for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.textList(), nullptr);
        EXPECT_EQ(b.blockFormat().indent(), 0);
    }
}

TEST_F(ObjectDlgTest, PicturesFromTheClipboardAndFilesThatAreNone)
{
    CObjectDlg dlg;
    dlg.setHtml(QStringLiteral("<p>x</p>"), false);
    QWidget* paste = dlg.control(CObjectDlg::kPictureClipboard);
    QApplication::clipboard()->setText(QStringLiteral("words"));
    // With only text on the clipboard, the picture-paste tool is disabled and
    // insertPictureFromClipboard refuses. An image on the clipboard enables both.
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_FALSE(dlg.insertPictureFromClipboard());
    QApplication::clipboard()->setImage(twoColours(20, 20));
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(dlg.insertPictureFromClipboard());
    EXPECT_TRUE(drawnPicture(*dlg.editor()->document()).found);
    // the text field's own paste takes a picture too
    dlg.setHtml(QStringLiteral("<p>x</p>"), false);
    // setHtml has just replaced the text, so any picture found now came from the editor's own
    // paste.
    dlg.editor()->paste();
    EXPECT_TRUE(drawnPicture(*dlg.editor()->document()).found);

    // a file that is no picture: said, nothing inserted
    const QString bad = folder.filePath(QStringLiteral("bad.png"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString before = dlg.html();
    // Two answers are queued in the order the dialogs appear. The chooser picks bad.png, then the
    // message box keyed "bad.png" that reports the bad file is answered with OK.
    modal::queueAnswer(chooseFile(bad));
    modal::queueAnswer(Answer::result("bad.png", IDOK));
    EXPECT_FALSE(dlg.insertPictureFromFile());
    EXPECT_EQ(dlg.html(), before);
    // A rejected chooser inserts nothing either.
    modal::queueAnswer(Answer::result("file", QDialog::Rejected));
    EXPECT_FALSE(dlg.insertPictureFromFile());
    // Empties the clipboard so its image does not reach later tests.
    QApplication::clipboard()->clear();
}

TEST_F(ObjectDlgTest, APictureThatOnlyNamesAFileGoesIntoTheText)
{
    CObjectDlg dlg;
    const QString address = QUrl::fromLocalFile(picturePath).toString();
    // The first image names an existing local file through a file URL; the second names a file
    // that does not exist.
    dlg.setHtml(QStringLiteral("<p>a<img src=\"%1\">b<img src=\"file:///no/such.png\"></p>").arg(address), false);
    const QString html = dlg.html();
    // html() embeds the readable file as base64 PNG data in place of its address.
    EXPECT_FALSE(html.contains(address));
    EXPECT_TRUE(html.contains(QStringLiteral("data:image/png;base64,")));
    EXPECT_TRUE(html.contains(QStringLiteral("file:///no/such.png"))) << "a missing file stays named";

    CRichTextObject back(richTextClassId());
    back.setHtml(html);
    // Removing the file before drawing shows that the picture comes from the embedded data. Each
    // colour still has to draw at least 390 pixels.
    QFile::remove(picturePath);
    const DrawnPicture p = drawnPicture(back.document());
    EXPECT_GE(p.red, 390);
    EXPECT_GE(p.blue, 390);
}

TEST_F(ObjectDlgTest, ReadOnlyHidesTheToolsAndChangesNothing)
{
    CObjectDlg dlg;
    dlg.setHtml(QStringLiteral("<p>shown</p>"), true);
    // The tool ids from kFont to kPictureClipboard are treated as one contiguous range, and each
    // of them must be hidden when the text is read-only.
    for (int id = CObjectDlg::kFont; id <= CObjectDlg::kPictureClipboard; ++id)
        EXPECT_TRUE(dlg.control(id)->isHidden()) << id;
    const QString before = dlg.html();
    // In read-only mode the programmatic calls must also leave html() unchanged.
    dlg.setBold(true);
    dlg.setAlignment(Qt::AlignRight);
    dlg.toggleList(QTextListFormat::ListDisc);
    dlg.insertPicture(twoColours(4, 4));
    EXPECT_EQ(dlg.html(), before);
}

TEST_F(ObjectDlgTest, TypingGoesToTheTextWhenTheEditorOpens)
{
    CObjectDlg dlg;
    dlg.setHtml(QStringLiteral("<p>a</p>"), false);
    dlg.show();
    // Focus settles only after the events pending from show are processed.
    QApplication::processEvents();
    EXPECT_EQ(dlg.focusWidget(), dlg.editor());
}
