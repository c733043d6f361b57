/*
 * Keeps the rich-edit view's document tied to one study file. Loading first empties the document,
 * then records the file's path and the form that richtext::loadFile reports. Saving writes back to
 * that path in that form. m_path and m_form are the state every method shares: an empty m_path
 * makes save ask for a name in a file dialog and sets the form to Rtf. saveModified runs before
 * save; it asks Yes/No/Cancel only for a modified document and returns false to tell the caller to
 * stop.
 */
#include "shell/VEZView.h"

#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"
#include "shell/StudyPath.h"
#include "shell/VEZFileDlg.h"

#include <QTextDocument>

namespace {

constexpr int kTextSaveChanges = 2206;  // %1% the document's title
constexpr int kTextNotSaved = 2207;     // %1% the file, %2% the reason
constexpr int kTextRtfFilter = 3206;
constexpr int kTextRtfSaveTitle = 3104;

}  // namespace

CVEZView::CVEZView(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
}

void CVEZView::newDocument()
{
    document()->clear();
    document()->setModified(false);
    m_path.clear();
    m_form = richtext::Form::Rtf;
}

void CVEZView::loadLearnFile(const std::string& name)
{
    newDocument();
    repaint();
    const StudyPath where = resolveStudyPath(name);
    if (!where.allowed)
        return;
    const QString path = QString::fromStdString(where.path.string());
    richtext::Form form;
    if (!richtext::loadFile(path, *document(), &form))
        return;
    // Cleared after the load so that the freshly read document counts as unchanged, and
    // saveModified does not ask about it.
    document()->setModified(false);
    m_path = path;
    m_form = form;
}

bool CVEZView::save()
{
    if (m_path.isEmpty()) {
        CVEZFileDlg dialog(false, QStringLiteral("rtf"), QString(), OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                           loadLangString(kTextRtfFilter), this);
        dialog.setTitle(kTextRtfSaveTitle);
        dialog.setDirectory(QString::fromStdString(studyFolder().string()));
        if (dialog.DoModal() != IDOK)
            return false;
        m_path = dialog.GetPathName();
        // A name chosen here is always written as rich text.
        m_form = richtext::Form::Rtf;
    }
    QString error;
    if (!richtext::saveFile(m_path, *document(), m_form, &error)) {
        messageBox(formatLangText(loadLangString(kTextNotSaved), m_path, error), MB_OK | MB_ICONERROR);
        return false;
    }
    document()->setModified(false);
    return true;
}

bool CVEZView::saveModified()
{
    if (!document()->isModified())
        return true;
    // A document without a file is named in the question by its title.
    const QString name = m_path.isEmpty() ? m_title : m_path;
    switch (messageBox(formatLangText(loadLangString(kTextSaveChanges), name), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return save();
    case IDNO:
        // No drops the modified mark, so a later call returns true without asking again.
        document()->setModified(false);
        return true;
    default:
        return false;
    }
}
