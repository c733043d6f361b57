#pragma once

// The rich-edit view of study files: a QTextEdit whose document is read from a study file (rich
// text, or plain 1251 text) and written back in the form it was read, through a temporary file,
// when the user agrees to save it.

#include "platform/qt/RichText.h"

#include <QString>
#include <QTextEdit>

#include <string>

class CVEZView : public QTextEdit {
    Q_OBJECT
public:
    explicit CVEZView(QWidget* parent = nullptr);

    // Empties the document and opens the study file (name as the tree file holds it) into it; a
    // file refused by the study path rules, or missing, leaves the document empty and unnamed.
    void loadLearnFile(const std::string& name);
    // An empty, unmodified document without a file.
    void newDocument();
    // Asks to save a modified document (Yes, No, Cancel): false when the user cancels or the
    // save fails, so the caller keeps what it had.
    bool saveModified();
    // Writes the document to its file (a document without one asks for a name); false on failure.
    bool save();

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    // The file the document was read from; empty for none.
    QString filePath() const { return m_path; }
    richtext::Form form() const { return m_form; }

private:
    QString m_title;
    QString m_path;
    richtext::Form m_form = richtext::Form::Rtf;
};
