#pragma once

// Interfaces of the form views that share a frame with a question view. The question editor's
// document knows its own form (whatever mode is current); the others are found in the pane
// registry under the current mode and reached only through these.

#include <QString>

// A form view with a combo box of question numbers.
class CComboEditer {
public:
    virtual ~CComboEditer() = default;
    // Adds the text to the view's combo box.
    virtual void addComboString(const QString& text) = 0;
};

// The question editor's form as the document's save question needs it.
class IQuestSaveForm {
public:
    virtual ~IQuestSaveForm() = default;
    // The editor's item check before a save; false keeps the window open.
    virtual bool checkQuestionItems() = 0;
    // Saves the question (the editor's save command); false when nothing was stored, and the
    // window must then stay open with its changes.
    virtual bool saveQuestion() = 0;
};
