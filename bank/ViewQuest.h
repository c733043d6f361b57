#pragma once

// The question view: the scrolling window that shows the current question of a question document
// in every window that shows questions. It draws the current question's items with a coloured
// frame by kind and their labels (and, for a student, a header line), zooms, lets a student pick
// answer variants by clicking (the examination form's answer text follows), lets the logged-in
// instructor drag and size items while editing, carries the item commands of the editor, and
// prints the whole document.
//
// Question coordinates have y upward; at zoom 1 a unit is 1/100 inch of the screen. The painter
// always works in device pixels (a negative y scale would mirror text): points and rectangles go
// through mapToDevice / mapToLogical, which also take the scroll position into account.

#include "bank/QuestClientItem.h"
#include "bank/QuestViewMapping.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTransform>

#include <functional>
#include <string>

class CDocQuest;
class CVEZTracker;
class IExamQuestForm;
class IQuestEditorForm;
class QPainter;
class QPrinter;

class CViewQuest : public QAbstractScrollArea, public IQuestViewMapping {
    Q_OBJECT
public:
    // Commands the view handles.
    enum Command {
        kDeleteItem = 32803,
        kAddVariant = 32804,
        kAddHint = 32805,
        kAddText = 32806,
        kEditItem = 32831,
        kSaveItemFiles = 32832,
        kItemProperties = 32837,
        kZoomIn = 32851,
        kZoomOut = 32852,
        kReplaceBody = 32915,
    };
    static constexpr int kItemMenu = 164;
    // Initial scroll sizes, in pixels.
    static constexpr int kInitialTotal = 3200;
    static constexpr int kInitialPage = 1600;
    static constexpr int kInitialLine = 106;
    // Question units kept above an item scrolled to: its frame (5) and its label (25).
    static constexpr int kRoomAboveItem = 30;

    // The view shows doc (not owned; a view whose document is gone shows nothing). assessMode is
    // read now.
    explicit CViewQuest(CDocQuest* doc, QWidget* parent = nullptr);
    ~CViewQuest() override;

    CDocQuest* document() const { return m_doc; }

    // ---- fields ----
    double zoom = 1.0;
    int pageWidth = 700;
    int pageBottom = -1100;
    int assessMode = 4;
    CQuestClientItem* lastShownItem = nullptr;
    QuestSize scrollMax{1600, 1600};

    // ---- mapping (logical <-> device pixels of the viewport) ----
    QPoint mapToDevice(const QuestPoint& p) const;
    QuestPoint mapToLogical(const QPoint& p) const;
    // Normalised (upright); right and bottom edges lie outside, as in question coordinates.
    QRect deviceRect(const QuestRect& rect) const override;
    QuestRect logicalRect(const QRect& device) const;
    // The mapping as a transform (for the tracker's frame).
    QTransform logicalToDevice() const;
    // Pixels per logical unit.
    double scaleX() const;
    double scaleY() const;

    // The background colour (the document's, 0x00BBGGRR) as a Qt colour.
    QColor backgroundColor() const;

    // ---- which items show ----
    // One rule for drawing and hit-testing: displayMode hides kinds (5 shows all in a simulator run
    // only).
    static bool kindShown(int displayMode, int kind, int assessMode);
    bool itemShown(const CQuestClientItem& item) const;

    // ---- the answer text of a variant click ----
    // text: the answer before the click; number: the variant's; selected: its mark after the flip.
    static QString answerAfterClick(const QString& text, int number, bool selected);
    // An answer key after variant n was deleted.
    static std::string keyWithoutVariant(const std::string& key, int n);
    // The header line drawn above a student's question body; empty when none is drawn.
    QString headerLine() const;

    // ---- operations ----
    // The node's questions (questFilter: one of them) from the database, else from its question
    // file. For a window the read runs aside while the windows answer (AnsweringWork.h); a job
    // that draws pages (printing) reads in place, as it may not turn the event loop.
    enum class Read { Aside, InPlace };
    bool loadQuestion(int razdelId, int questFilter, Read read = Read::Aside);
    // 0 when the node's question file was opened; 63 when it is missing or unreadable; else the
    // section look-up's result.
    int loadQuestionFile(int razdelId);
    int saveQuestionToDb(const std::string& text, int razdelId);
    void insertItemAtTop();
    int insertItemForQuestion(int questNum);
    void renumberFrom(int n);
    void renumberAfter(int n);
    void setSelection(CQuestClientItem* item, bool keepActive = false);
    void scrollToItem(const CQuestClientItem& item);
    // Scrolls only when the item (with its frame and label) is not wholly in sight: just enough to
    // show it, its top first when it is taller than the view.
    void ensureItemVisible(const CQuestClientItem& item);
    void doItemVerb(CQuestClientItem* item = nullptr);
    void resetItemsOnQuestionChange();
    void chooseBackground();
    // Sets the editor form's suppress-save-enable flag; the form, or null without one.
    IQuestEditorForm* setFormPaneFlag(bool value);
    // The top-most item at a viewport point among the shown items of the current question.
    CQuestClientItem* hitTest(const QPoint& point) const;
    // Runs a view command; false when the view does not handle it or it is disabled.
    bool onCommand(int id);
    bool commandEnabled(int id) const;
    // The class new and double-clicked items take when the insert class has no program.
    static ClassId fallbackInsertClass();
    // Frames ask before closing: the document's save question.
    bool canClose();

    // ---- printing ----
    // The print job of the editor: every question with a Flash clip shown once through the editor
    // form (so the clip has its picture), the print dialog on printer (the shared one when null),
    // the document printed behind the print's status window, whose Cancel stops it (a file begun
    // is removed).
    void printAllQuestions(QPrinter* printer = nullptr);
    // Told the pages ended so far of all (0 before the first); false stops the print.
    using PrintProgress = std::function<bool(int ended, int pages)>;
    // Draws every item of the document into an open job on printer. firstInJob: on the job's first
    // page; otherwise (a later run in the same job) on a new page. Pages are numbered from 1.
    // With progress the pages are counted first; false when progress stopped the print.
    bool printQuestions(QPainter& painter, QPrinter& printer, bool firstInJob = true, const PrintProgress& progress = {});

    // The item properties sheet; until its window exists command 32837 stays disabled.
    static std::function<bool(CViewQuest& view, CQuestClientItem& item)>& propertiesHook();

    // The forms of the current mode, or null (checked casts).
    static IExamQuestForm* examForm();
    static IQuestEditorForm* editorForm();

    // The scroll range (pixels) in use.
    QSize totalSize() const { return m_total; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // printAllQuestions' job on a printer that takes it.
    void printWithStatus(QPrinter& printer);
    void onDocumentUpdate(int hint, CQuestClientItem* item);
    void updateScrollRange();
    void drawView(QPainter& painter);
    void drawLabel(QPainter& painter, const QuestPoint& at, const QString& text) const;
    int trackerStyle(const CQuestClientItem& item) const;
    void leftButtonDown(const QPoint& point);
    void rightButtonDown(const QPoint& point);
    void variantClicked(CQuestClientItem& variant);
    void deleteCurrentItem();
    void saveCurrentItemToFiles();
    void zoomBy(double step);
    void checkInsertClass();
    bool openItem(CQuestClientItem& item);

    QPointer<CDocQuest> m_doc;
    QSize m_total{kInitialTotal, kInitialTotal};
    bool m_scrollUpdateQueued = false;
    bool m_cursorSet = false;
    CQuestClientItem* m_openItem = nullptr;  // an item whose editor or viewer is open
};
