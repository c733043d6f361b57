#pragma once

// The modeless window shown while a print job runs (template 581): the document and printer, the
// page being printed, a progress bar with its percentage, the animation 584, and Cancel, which sets
// the program's one abort flag and closes the window. The job reads the flag between pages.

#include "shell/DialogBase.h"

class QMovie;
class QPrinter;

class CPrintStatus : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 581;
    static constexpr int kProgress = 1158;
    static constexpr int kAnimation = 1286;
    static constexpr int kDeviceText = 1287;
    static constexpr int kPageText = 1288;
    static constexpr int kPercentText = 1290;
    static constexpr int kAnimationId = 584;

    // Builds the window (not shown yet) and clears the abort flag.
    explicit CPrintStatus(QWidget* parent = nullptr);
    ~CPrintStatus() override;

    static bool aborted();
    static void setAborted(bool aborted);

    // The caption (text 153) and the device text (the template's text) for the document on the
    // printer: a printer by its name, a PDF by its file.
    void setDocument(const QString& documentName, const QPrinter& printer);
    // Before a printer is known (a layout that runs first): the device and output as given.
    void setDocument(const QString& documentName, const QString& device, const QString& output);
    // Page count of pages: the page text, the progress bar and the percentage.
    void setPage(int count, int pages);
    // The pages are an estimate (a job that lays its pages out as they print, its end not reached
    // yet): the page text says so.
    void setPagesEstimated(bool estimated) { m_estimated = estimated; }

protected:
    void OnCancel() override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_pageFormat;
    bool m_estimated = false;
    QMovie* m_movie = nullptr;
};
