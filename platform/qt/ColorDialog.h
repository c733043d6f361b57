#pragma once

// Qt's colour dialog through the modal seam: it names itself "colour" (caption as text) and runs
// only through modal::runModal, so a test answers it like any dialog, e.g. with an action that
// sets the current colour and accepts.

#include <QColorDialog>

class CColorDialog : public QColorDialog {
    Q_OBJECT
public:
    static constexpr const char* kKey = "colour";

    // Qt's own widgets, not the desktop's, so a test can act on the dialog.
    explicit CColorDialog(const QColor& initial, QWidget* parent = nullptr);

    // QDialog::Accepted when a colour was chosen; currentColor() then holds it.
    int DoModal();
};
