#pragma once

// Qt's print and print-preview dialogs through the modal seam. Each wrapper names itself for the
// seam (print: key "print", caption as text; preview: key "preview") and runs only through
// modal::runModal, so a test answers it like any dialog: modal::Answer::result("print",
// QDialog::Accepted) keeps the printer as the test set it up (a PDF file, a page range), an action
// may change the printer or read the preview first. The colour dialog's wrapper follows the same
// pattern: derive from Qt's dialog, set the identity in the constructor, run through DoModal.

#include <QPrintDialog>
#include <QPrintPreviewDialog>

class CPrintDialog : public QPrintDialog {
    Q_OBJECT
public:
    static constexpr const char* kKey = "print";

    explicit CPrintDialog(QPrinter* printer, QWidget* parent = nullptr);

    // QDialog::Accepted when the user chose to print; the printer then holds the choices.
    int DoModal();
};

class CPrintPreviewDialog : public QPrintPreviewDialog {
    Q_OBJECT
public:
    static constexpr const char* kKey = "preview";

    // Connect paintRequested before DoModal: the preview draws its pages through it when it shows.
    explicit CPrintPreviewDialog(QPrinter* printer, QWidget* parent = nullptr);

    int DoModal();
};
