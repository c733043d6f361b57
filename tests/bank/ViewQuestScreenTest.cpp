// The question view on the screen: frames, pictures and labels where the mapping puts them, the
// header alone for answered questions, scrolling to the bottom; and the mouse.

#include "ViewFixture.h"

#include "bank/QuestObject.h"
#include "platform/qt/PopupMenuSeam.h"
#include "shell/LangLibrary.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

// A white picture whose top-left quarter is red.
std::unique_ptr<CPictureObject> markedPicture()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    auto picture = std::make_unique<CPictureObject>();
    picture->setImage(image);
    return picture;
}

int countColour(const QImage& image, QRgb colour, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

int countNotWhite(const QImage& image, const QRect& area)
{
    return area.intersected(image.rect()).width() * area.intersected(image.rect()).height() -
           countColour(image, qRgb(255, 255, 255), area);
}

}  // namespace

TEST_F(ViewQuestTest, FramesLieAtTheMappedPixelsInTheKindsColours)
{
    paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
    // small enough to show whole at zoom 0.5 (about two pixels a unit)
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {40, -20}, {100, -30});
    CQuestClientItem* chosen = addItem(*doc, 1, 1, 1, {40, -70}, {40, -25});
    CQuestClientItem* other = addItem(*doc, 1, 1, 2, {100, -70}, {40, -25});
    CQuestClientItem* hint = addItem(*doc, 1, 3, 0, {40, -110}, {40, -25});
    chosen->selected = true;
    doc->currentItem = body;
    const struct {
        CQuestClientItem* item;
        QRgb light, dark;
    } frames[] = {
        {body, qRgb(250, 0, 0), qRgb(200, 0, 0)},
        {chosen, qRgb(0, 250, 0), qRgb(0, 200, 0)},
        {other, qRgb(50, 100, 150), qRgb(5, 55, 105)},
        {hint, qRgb(0, 250, 200), qRgb(0, 200, 100)},
    };
    for (double zoom : {1.0, 0.5}) {
        questView->zoom = zoom;
        const QImage image = grab();
        for (const auto& f : frames) {
            const QuestRect r = f.item->itemRect();
            const int midX = (r.left + r.right) / 2;
            const int midY = (r.top + r.bottom) / 2;
            const auto at = [&](int x, int y) { return image.pixel(questView->mapToDevice({x, y})); };
            // bands 5 units wide around the item
            EXPECT_EQ(at(r.left - 3, midY), f.light) << zoom << " kind " << f.item->kind;
            EXPECT_EQ(at(midX, r.top + 3), f.light) << zoom << " kind " << f.item->kind;
            EXPECT_EQ(at(midX, r.bottom - 3), f.dark) << zoom << " kind " << f.item->kind;
            EXPECT_EQ(at(midX, r.top - 3), qRgb(255, 255, 255)) << zoom << " kind " << f.item->kind;
            EXPECT_EQ(at(r.right + 2, midY), f.dark) << zoom << " kind " << f.item->kind;
            EXPECT_EQ(at(r.left - 12, midY), qRgb(255, 255, 255)) << zoom;
        }
    }
}

TEST_F(ViewQuestTest, PicturesAndLabelsStandUpright)
{
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {100, -100}, {100, -100});
    body->setObject(markedPicture());
    CQuestClientItem* variant = addItem(*doc, 1, 1, 7, {100, -250}, {60, -40});
    doc->currentItem = body;
    const QImage image = grab();
    const QRect picture = questView->deviceRect(body->itemRect());
    // the red quarter stays at the top-left
    EXPECT_EQ(image.pixel(picture.left() + picture.width() / 4, picture.top() + picture.height() / 4), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(picture.right() - picture.width() / 4, picture.bottom() - picture.height() / 4),
              qRgb(255, 255, 255));
    EXPECT_NE(image.pixel(picture.left() + picture.width() / 4, picture.bottom() - picture.height() / 4), qRgb(255, 0, 0));

    // the variant's number, drawn with its top-left at (x - 10, y + 10), reads as the same text drawn upright
    const QPoint label = questView->mapToDevice({variant->position.x - 10, variant->position.y + 10});
    const QSize size = questView->fontMetrics().size(0, QStringLiteral("7"));
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        p.setFont(questView->font());
        p.setPen(questView->palette().color(QPalette::WindowText));
        p.drawText(QRect(QPoint(0, 0), QSize(4000, 400)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QStringLiteral("7"));
    }
    ASSERT_GT(countNotWhite(expected, expected.rect()), 3);
    // compare only where the frame's bands cannot reach (they start 5 units left of the item)
    const int clearWidth = questView->mapToDevice({variant->position.x - 5, 0}).x() - label.x();
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < std::min(size.width(), clearWidth); ++x)
            ASSERT_EQ(image.pixel(label + QPoint(x, y)), expected.pixel(x, y)) << x << ',' << y;
}

TEST_F(ViewQuestTest, AnAnsweredQuestionShowsOnlyTheHeader)
{
    paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
    useForm(&exam);
    exam.count = 5;
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {40, -60}, {200, -60});
    addItem(*doc, 1, 1, 1, {40, -160}, {80, -40});
    doc->currentItem = body;
    doc->displayMode = 4;
    const QImage image = grab();
    const QPoint header = questView->mapToDevice({30, -35});
    EXPECT_GT(countNotWhite(image, QRect(header, QSize(300, 20))), 20);
    // nothing else: below the header line the view is blank
    EXPECT_EQ(countNotWhite(image, QRect(0, header.y() + 25, 400, 300)), 0);
    EXPECT_EQ(countColour(image, qRgb(250, 0, 0), image.rect()), 0);
    // and clicks do nothing
    QTest::mouseClick(questView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      questView->deviceRect({40, -160, 120, -200}).center());
    EXPECT_EQ(doc->currentItem, body);
    EXPECT_TRUE(exam.text.isEmpty());
}

TEST_F(ViewQuestTest, ADeepQuestionScrollsToItsBottomAtHalfZoom)
{
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {30, -30}, {300, -3000});
    doc->currentItem = body;
    questView->zoom = 0.5;
    grab();  // the paint raises the maximum; the range follows after it
    QScrollBar* bar = questView->verticalScrollBar();
    EXPECT_GT(bar->maximum(), CViewQuest::kInitialTotal - 300);
    bar->setValue(bar->maximum());
    const QImage image = grab();
    const QPoint bottom = questView->mapToDevice({180, -3030 - 3});  // the bottom band, under the item
    ASSERT_TRUE(image.rect().contains(bottom));
    EXPECT_EQ(image.pixel(bottom), qRgb(200, 0, 0));
    // zooming back in keeps the range fitting the question at the new scale
    questView->onCommand(CViewQuest::kZoomOut);
    questView->onCommand(CViewQuest::kZoomOut);
    questView->onCommand(CViewQuest::kZoomOut);
    questView->onCommand(CViewQuest::kZoomOut);
    questView->onCommand(CViewQuest::kZoomOut);
    EXPECT_GE(questView->totalSize().height(), qCeil(3035 * questView->scaleY()));
}

TEST_F(ViewQuestTest, AnItemScrolledToKeepsItsFrameAndLabelInView)
{
    // a deep variant, the current item, scrolled to as a new one is
    addItem(*doc, 1, 0, 0, {30, -30}, {300, -200});
    CQuestClientItem* variant = addItem(*doc, 1, 1, 1, {30, -1500}, {200, -60});
    doc->currentItem = variant;
    grab();
    for (int stepY : {-30, -80, 0}) {
        doc->stepY = stepY;
        questView->scrollToItem(*variant);
        const QImage image = grab();
        const int room = std::max(std::abs(stepY), CViewQuest::kRoomAboveItem);
        EXPECT_NEAR(questView->mapToDevice({30, -1500 + room}).y(), 0, 1) << stepY;
        EXPECT_EQ(questView->mapToDevice({0, 0}).x(), 0) << stepY;  // the margin on the left, as before
        // the top band of the variant's frame lies inside the picture
        const QPoint top = questView->mapToDevice({130, -1500 + 3});
        ASSERT_GE(top.y(), 0) << stepY;
        EXPECT_NE(image.pixel(top), questView->backgroundColor().rgb()) << stepY;
    }
}

TEST_F(ViewQuestTest, OfOverlappingItemsTheLastTakesTheClick)
{
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {30, -30}, {300, -60});
    CQuestClientItem* first = addItem(*doc, 1, 1, 1, {30, -120}, {100, -60});
    CQuestClientItem* second = addItem(*doc, 1, 1, 2, {80, -140}, {100, -60});
    addItem(*doc, 2, 1, 1, {80, -140}, {100, -60});  // another question's item never takes it
    doc->currentItem = body;
    const QPoint overlap = questView->mapToDevice({100, -160});
    EXPECT_EQ(questView->hitTest(overlap), second);
    EXPECT_EQ(questView->hitTest(questView->mapToDevice({40, -130})), first);
    // without a form a student's click only makes the variant current
    QTest::mouseClick(questView->viewport(), Qt::LeftButton, Qt::NoModifier, overlap);
    EXPECT_EQ(doc->currentItem, second);
    EXPECT_FALSE(second->selected);
}

TEST_F(ViewQuestTest, AHiddenHintIsNeitherHitNorOpened)
{
    useForm(&exam);
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {30, -30}, {300, -60});
    CQuestClientItem* variant = addItem(*doc, 1, 1, 3, {30, -120}, {200, -60});
    CQuestClientItem* hint = addItem(*doc, 1, 3, 0, {30, -120}, {200, -60});  // lies over the variant
    hint->activation = 1;
    hint->setObject(markedPicture());
    doc->currentItem = body;
    doc->displayMode = 1;  // hints and texts hidden: no modal viewer may open
    const QPoint at = questView->deviceRect(variant->itemRect()).center();
    EXPECT_EQ(questView->hitTest(at), variant);
    QTest::mouseClick(questView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(exam.text, QStringLiteral("3"));
    EXPECT_EQ(doc->currentItem, variant);
    // shown (display mode 2), the hint takes the click and opens
    doc->displayMode = 2;
    modal::queueAnswer(modal::Answer::result(QStringLiteral("*"), 0));
    QTest::mouseClick(questView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(doc->currentItem, variant);  // a hint is no answer and selects nothing for a student
    EXPECT_EQ(exam.text, QStringLiteral("3"));
}

TEST_F(ViewQuestTest, AVariantClickWritesOnlyIntoAnExaminationForm)
{
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {30, -30}, {300, -60});
    CQuestClientItem* variant = addItem(*doc, 1, 1, 2, {30, -120}, {100, -60});
    const QPoint at = questView->deviceRect(variant->itemRect()).center();
    exam.text = QStringLiteral("1");
    for (QWidget* form : {static_cast<QWidget*>(&editor), static_cast<QWidget*>(nullptr)}) {
        useForm(form);
        doc->currentItem = body;
        QTest::mouseClick(questView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(doc->currentItem, variant);
        EXPECT_FALSE(variant->selected);
        EXPECT_EQ(exam.text, QStringLiteral("1"));
    }
}

TEST_F(ViewQuestTest, TheInstructorDragsItemsOnlyWhileEditing)
{
    CInstructor::getInstance().loggedIn = true;
    CQuestClientItem* body = addItem(*doc, 1, 0, 1, {90, -30}, {300, -60});
    CQuestClientItem* variant = addItem(*doc, 1, 1, 1, {30, -120}, {100, -60});
    doc->lastQuestNum = 1;
    questView->show();
    QWidget* port = questView->viewport();
    // on a real display the window takes its place and size from the window manager's answer
    ASSERT_TRUE(QTest::qWaitForWindowExposed(port->window()));
    // the pointer moved as the window system reports it: QTest::mouseMove on a widget warps the
    // real pointer instead, whose late report on a real display would land inside the drag below
    const auto hover = [port](const QPoint& at) {
        QTest::mouseMove(port->window()->windowHandle(), port->mapTo(port->window(), at));
    };
    const QPoint start = questView->deviceRect(variant->itemRect()).center();
    const QPoint end = start + QPoint(48, 24);
    const auto drag = [&] {
        QCoreApplication::postEvent(port, new QMouseEvent(QEvent::MouseMove, QPointF(end), port->mapToGlobal(QPointF(end)),
                                                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(port, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(end),
                                                          port->mapToGlobal(QPointF(end)), Qt::LeftButton, Qt::NoButton,
                                                          Qt::NoModifier));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), port->mapToGlobal(QPointF(start)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &press);
        QCoreApplication::processEvents();
    };

    // outside question editing nothing moves and the cursor stays the view's
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionViewer);
    doc->currentItem = variant;
    port->setCursor(Qt::CrossCursor);
    hover(start);
    EXPECT_EQ(port->cursor().shape(), Qt::CrossCursor);
    drag();
    EXPECT_EQ(variant->position.x, 30);
    EXPECT_EQ(variant->position.y, -120);
    EXPECT_FALSE(doc->IsModified());

    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionEditing);
    doc->currentItem = body;
    hover(questView->deviceRect(body->itemRect()).center());
    EXPECT_EQ(port->cursor().shape(), Qt::SizeAllCursor);
    drag();
    const QuestPoint moved = questView->mapToLogical(questView->mapToDevice({30, -120}) + QPoint(48, 24));
    EXPECT_EQ(doc->currentItem, variant);
    EXPECT_EQ(variant->position.x, moved.x);
    EXPECT_EQ(variant->position.y, moved.y);
    EXPECT_EQ(variant->size().cx, 100);
    EXPECT_TRUE(doc->IsModified());
    // the layout ran: the body is back at the margin
    EXPECT_EQ(body->position.x, doc->marginX);
}

TEST_F(ViewQuestTest, TheItemMenuOffersTheViewsCommands)
{
    CInstructor::getInstance().loggedIn = true;
    useForm(&editor);
    CQuestClientItem* body = addItem(*doc, 1, 0, 1, {30, -30}, {300, -60});
    CQuestClientItem* variant = addItem(*doc, 1, 1, 1, {30, -120}, {100, -60});
    doc->currentItem = body;
    const struct {
        CQuestClientItem* item;
        bool replaceEnabled;
        int chosen;
    } cases[] = {{variant, false, CViewQuest::kZoomIn}, {body, true, CViewQuest::kReplaceBody}};
    for (const auto& c : cases) {
        popupmenu::queueAnswer([&](QMenu& menu) {
            QAction* replace = popupmenu::findCommand(menu, CViewQuest::kReplaceBody);
            QAction* properties = popupmenu::findCommand(menu, CViewQuest::kItemProperties);
            EXPECT_NE(popupmenu::findCommand(menu, CViewQuest::kDeleteItem), nullptr);
            EXPECT_TRUE(replace && replace->isEnabled() == c.replaceEnabled);
            EXPECT_TRUE(properties && !properties->isEnabled());
            return c.chosen;
        });
        QTest::mouseClick(questView->viewport(), Qt::RightButton, Qt::NoModifier,
                          questView->deviceRect(c.item->itemRect()).center());
        EXPECT_EQ(doc->currentItem, c.item);
    }
    EXPECT_NEAR(questView->zoom, 0.9, 1e-9);
    EXPECT_EQ(editor.replaces, 1);
    // not editing: no menu at all (an unexpected popup would fail the test)
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionViewer);
    QTest::mouseClick(questView->viewport(), Qt::RightButton, Qt::NoModifier,
                      questView->deviceRect(body->itemRect()).center());
}

TEST_F(ViewQuestTest, DoubleClicksOpenByActivationLogInAndMode)
{
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {30, -30}, {200, -100});
    body->setObject(markedPicture());
    const QPoint at = questView->deviceRect(body->itemRect()).center();
    const auto doubleClick = [&] {
        doc->currentItem = body;
        QTest::mouseDClick(questView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    const ClassId unknown = makeClassId(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
    doc->insertClsid = unknown;

    // a student: only items opened on double click (activation 2)
    paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
    doubleClick();  // activation 0: nothing opens (an unexpected dialog would fail the test)
    EXPECT_EQ(doc->insertClsid, unknown);
    body->activation = 2;
    modal::queueAnswer(modal::Answer::result(QStringLiteral("7100"), 0));
    doubleClick();
    EXPECT_EQ(programIdOf(doc->insertClsid).empty(), false);  // the insert class fell back to one we know

    // the instructor, editing: any item opens (a picture's file chooser), hatched while it is open
    body->activation = 0;
    CInstructor::getInstance().loggedIn = true;
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionEditing);
    int hatchPixels = -1;
    modal::queueAnswer(modal::Answer::action(QStringLiteral("file"), [&](QDialog& d) {
        const QImage shown = questView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect inside = questView->deviceRect(body->itemRect()).adjusted(8, 8, -8, -8);
        hatchPixels = countColour(shown, qRgb(0, 0, 0), inside);
        d.reject();
    }));
    doubleClick();
    EXPECT_GT(hatchPixels, 20);
    EXPECT_EQ(countColour(grab(), qRgb(0, 0, 0), questView->deviceRect(body->itemRect()).adjusted(8, 8, -8, -8)), 0);

    // ticket windows: only activation 2
    paneRegistry().setCurrentMode(CPaneRegistry::kTickets);
    doubleClick();

    // an object of another build cannot open: message 205
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionEditing);
    ObjectData foreign;
    foreign.foreignForm = true;
    foreign.fields = "OLE";
    body->setObject(CQuestObject::load(foreign));
    modal::queueAnswer(modal::Answer::result(loadLangString(205), 1));
    doubleClick();
}

TEST_F(ViewQuestTest, ScrollingMovesTheViewportsChildrenWithThePicture)
{
    addItem(*doc, 1, 0, 0, {30, -30}, {300, -3000});
    doc->currentItem = doc->items().front().get();
    grab();
    QWidget player(questView->viewport());
    player.setGeometry(50, 200, 40, 40);
    questView->verticalScrollBar()->setValue(120);
    EXPECT_EQ(player.geometry().topLeft(), QPoint(50, 80));
    questView->verticalScrollBar()->setValue(0);
    EXPECT_EQ(player.geometry().topLeft(), QPoint(50, 200));
}
