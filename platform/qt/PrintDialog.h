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

// The preview draws a page only when it is shown, and keeps only the last few drawn: a document
// of any length costs its layout and a few pages. A page is drawn on a picture with the printer's
// resolution, scaled from the printer's page to the picture, so the fonts and places laid out
// for the printer hold.
class CPrintPreviewDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kKey = "preview";
    // DoModal's answer when the user asked to print the document
    static constexpr int kPrint = 2;

    using PageDrawer = std::function<void(QPainter& painter, int page)>;

    explicit CPrintPreviewDialog(QPrinter* printer, QWidget* parent = nullptr);

    // Pages first..last, each drawn by draw when shown. Set before DoModal.
    void setPages(int first, int last, PageDrawer draw);
    void setButtonTexts(const QString& print, const QString& close);
    // The last page as it becomes known (a document laid out as its pages are shown); the pages
    // drawn are kept.
    void setLastPage(int last);

    int pageCount() const;
    int currentPage() const;
    void setCurrentPage(int page);
    // Pages drawn so far (each drawing counted, a page drawn again included).
    int pagesDrawn() const { return m_drawn; }

    // The page as shown at size (from the few kept, else drawn now).
    QImage pageImage(int page, const QSize& size);

    int DoModal();

private:
    class PageView;
    struct Kept {
        int page;
        QImage image;
    };

    QPrinter* m_printer;
    PageDrawer m_draw;
    int m_first = 1;
    int m_last = 0;
    int m_drawn = 0;
    bool m_drawing = false;
    std::deque<Kept> m_kept;
    PageView* m_view;
    QSpinBox* m_number;
    QToolButton* m_previous;
    QToolButton* m_next;
    QPushButton* m_print;
    QPushButton* m_close;
};
