#pragma once

// Qt's print dialog and the print preview through the modal seam. Each wrapper names itself for the
// seam (print: key "print", caption as text; preview: key "preview") and runs only through
// modal::runModal, so a test answers it like any dialog: modal::Answer::result("print",
// QDialog::Accepted) keeps the printer as the test set it up (a PDF file, a page range), an action
// may change the printer or read the preview first. The colour dialog's wrapper follows the same
// pattern: derive from Qt's dialog, set the identity in the constructor, run through DoModal.

#include <QDialog>
#include <QImage>
#include <QPrintDialog>

#include <deque>
#include <functional>

class QPrinter;
class QPushButton;
class QSpinBox;
class QToolButton;

class CPrintDialog : public QPrintDialog {
    Q_OBJECT
public:
    static constexpr const char* kKey = "print";

    explicit CPrintDialog(QPrinter* printer, QWidget* parent = nullptr);

    // QDialog::Accepted when the user chose to print; the printer then holds the choices.
    int DoModal();

protected:
    // Print to file proposes the document's own name (the printer's document name, set before the
    // dialog) in the user's documents folder, never an earlier document's file.
    void showEvent(QShowEvent* event) override;
};

// The file print to file proposes for a document of that name.
QString proposedPrintFile(const QString& documentName);

// The preview draws a page only when it is turned to, and keeps only the last few drawn: a
// document of any length costs its layout and a few pages. A page is drawn on a picture with the
// printer's resolution, scaled from the printer's page to the picture, so the fonts and places laid
// out for the printer hold. A page is laid out and drawn before it is shown, never inside a paint:
// the drawing may take long and show its progress (the event loop turns meanwhile); the page that
// was shown stays until the new one is ready, a page asked for meanwhile is drawn next, and a
// drawing stopped (its Cancel) leaves the page that was shown.
class CPrintPreviewDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kKey = "preview";
    // DoModal's answer when the user asked to print the document
    static constexpr int kPrint = 2;

    // Draws the page; false when it was not drawn (its layout stopped, or the page is past the
    // document's end).
    using PageDrawer = std::function<bool(QPainter& painter, int page)>;

    explicit CPrintPreviewDialog(QPrinter* printer, QWidget* parent = nullptr);

    // Pages first..last, each drawn when turned to. Set before DoModal.
    void setPages(int first, int last, PageDrawer draw);
    void setButtonTexts(const QString& print, const QString& close);
    // The last page as it becomes known (a document laid out as its pages are shown); the pages
    // drawn are kept.
    void setLastPage(int last);
    // The last page is an estimate (the layout has not reached the end): the page box says so
    // with format, whose %1% is the count ("about %1%").
    void setPagesEstimated(bool estimated);
    void setEstimateFormat(const QString& format);
    // Called when the dialog closes while a page is being drawn: it stops that drawing.
    void setStopDrawing(std::function<void()> stop) { m_stopDrawing = std::move(stop); }

    int pageCount() const;
    // The page shown.
    int currentPage() const;
    // Turns to the page: drawn now, then shown. Asked while a page is being drawn, it is drawn
    // next.
    void setCurrentPage(int page);
    // Pages drawn so far (each drawing counted, a page drawn again included).
    int pagesDrawn() const { return m_drawn; }

    // The page at size (from the few kept, else drawn now; paper while another page is drawn).
    QImage pageImage(int page, const QSize& size);

    int DoModal();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PageView;
    // Page Down and Page Up turn the pages as in the document (the page box alone would step it
    // ten pages the other way); true when the key was one of them.
    bool turnPageByKey(const QKeyEvent& key);
    struct Kept {
        int page;
        QImage image;
    };
    enum class Drawing { Drawn, PastTheEnd, Stopped };

    // The page's picture at size into image, kept; drawn only when not kept already.
    Drawing drawPage(int page, const QSize& size, QImage& image);
    // The size a page takes in the view.
    QSize fittedSize() const;
    // The shown page drawn again at the view's size, once the events of the moment are handled.
    void refreshLater();
    void updateControls();

    QPrinter* m_printer;
    PageDrawer m_draw;
    std::function<void()> m_stopDrawing;
    int m_first = 1;
    int m_last = 0;
    int m_drawn = 0;
    bool m_estimated = false;
    QString m_estimateFormat;
    int m_target = 1;  // the page asked for last
    bool m_drawing = false;
    bool m_refreshing = false;
    bool m_closed = false;
    std::deque<Kept> m_kept;
    PageView* m_view;
    QSpinBox* m_number;
    QToolButton* m_previous;
    QToolButton* m_next;
    QPushButton* m_print;
    QPushButton* m_close;
};
