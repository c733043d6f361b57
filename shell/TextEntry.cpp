#include "shell/TextEntry.h"

#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr int kTextTooLong = 2841;
constexpr int kTextForeign = 2842;
constexpr int kTextLineBreak = 2843;

// Refuses a paste the edit would cut or that breaks the rule; typed text is checked on OK.
class PasteGuard : public QObject {
public:
    PasteGuard(QLineEdit* edit, EntryRule rule) : QObject(edit), m_edit(edit), m_rule(rule) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) || m_edit->isReadOnly())
            return false;
        const QString clip = QApplication::clipboard()->text();
        QString result = m_edit->text();
        if (m_edit->hasSelectedText())
            result.remove(m_edit->selectionStart(), m_edit->selectedText().size());
        const int at = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
        result.insert(at, clip);
        return refuseEntryText(result, m_rule);
    }

private:
    QLineEdit* m_edit;
    EntryRule m_rule;
};

}  // namespace

void limitEntry(QLineEdit* edit, EntryRule rule)
{
    if (!edit)
        return;
    edit->setMaxLength(rule.maxChars);
    edit->installEventFilter(new PasteGuard(edit, rule));
}

QString entryProblemText(const QString& text, EntryRule rule)
{
    const EntryProblem problem = checkEntryText(text, rule);
    switch (problem.kind) {
    case EntryProblem::TooLong:
        return formatLangText(loadLangString(kTextTooLong), problem.maxChars);
    case EntryProblem::Foreign: {
        QStringList shown;
        for (qsizetype i = 0; i < problem.foreign.size(); ++i) {
            const qsizetype n = problem.foreign.at(i).isHighSurrogate() && i + 1 < problem.foreign.size() ? 2 : 1;
            shown << QStringLiteral("\"%1\"").arg(problem.foreign.mid(i, n));
            i += n - 1;
        }
        return formatLangText(loadLangString(kTextForeign), shown.join(QStringLiteral(", ")));
    }
    case EntryProblem::LineBreak:
        return loadLangString(kTextLineBreak);
    case EntryProblem::None:
        break;
    }
    return QString();
}

bool refuseEditedText(const QString& text, EntryRule rule, QObject* context)
{
    const QString message = entryProblemText(text, rule);
    if (message.isEmpty())
        return false;
    QMetaObject::invokeMethod(context, [message] { messageBox(message, MB_OK | MB_ICONWARNING); }, Qt::QueuedConnection);
    return true;
}

bool refuseEntryText(const QString& text, EntryRule rule, QWidget* entry)
{
    const QString message = entryProblemText(text, rule);
    if (message.isEmpty())
        return false;
    messageBox(message, MB_OK | MB_ICONWARNING);
    if (entry) {
        entry->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(entry))
            edit->selectAll();
    }
    return true;
}
