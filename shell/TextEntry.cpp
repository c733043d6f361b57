#include "shell/TextEntry.h"

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace {

constexpr int kTextTooLong = 2841;
constexpr int kTextForeign = 2842;
constexpr int kTextLineBreak = 2843;
constexpr int kTextNotSought = 3000;
constexpr int kTextInField = 3002;
constexpr int kUnlimitedEntry = 32767;  // a line edit's own limit

// The label that names edit in its window (its buddy), without the mnemonic and the colon; an
// item view's in-place editor, which no label names, goes by its view's label.
QString fieldName(const QWidget& edit)
{
    const QWidget* window = edit.window();
    if (!window)
        return QString();
    const QWidget* named = &edit;
    for (const QWidget* w = edit.parentWidget(); w && w != window; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w)) {
            named = w;
            break;
        }
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    const bool ownLabel =
        std::any_of(labels.begin(), labels.end(), [&edit](const QLabel* label) { return label->buddy() == &edit; });
    if (ownLabel)
        named = &edit;
    for (const QLabel* label : labels) {
        if (label->buddy() != named)
            continue;
        QString name = label->text();
        name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        name.remove(QLatin1Char('&'));
        name.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        name = name.trimmed();
        while (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        return name.trimmed();
    }
    return QString();
}

// One guard for every way text enters the edit other than typed key by key: the paste keys
// (Ctrl+V, Shift+Insert), the context menu's paste, a middle click and a drop. Each is let through
// only when the text it would leave fits the rule; otherwise the message says why and the edit
// stays as it was (the edit's own insert would cut at its width without a word).
class EntryGuard : public QObject {
public:
    EntryGuard(QLineEdit* edit, EntryRule rule) : QObject(edit), m_edit(edit), m_rule(rule), m_stored(edit->text())
    {
        // a text the program puts in (not typed, not pasted) is what is stored: it may stay as it is
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!m_edit->isModified() && !m_keepStored)
                m_stored = text;
        });
    }

    // The text as it was stored, which is accepted as it is whatever the rule says (it may have
    // been stored before the rule); a search stores nothing, so it has none.
    bool isStoredText(const QString& text) const
    {
        const bool search = m_rule.maxChars == kSearchText.maxChars && m_rule.oneLine == kSearchText.oneLine;
        return !search && !m_stored.isEmpty() && text == m_stored;
    }
    // Puts text into the edit without taking it for the stored one (a refused text shown again).
    void showUnstored(const QString& text)
    {
        m_keepStored = true;
        showEntryText(m_edit, text);
        m_keepStored = false;
    }

    // The edit's text with inserted put in place of the selection, or at the cursor.
    QString withInserted(const QString& inserted) const
    {
        QString result = m_edit->text();
        int at = m_edit->cursorPosition();
        if (m_edit->hasSelectedText()) {
            at = m_edit->selectionStart();
            result.remove(at, m_edit->selectedText().size());
        }
        result.insert(at, inserted);
        return result;
    }

    // True when result may enter; otherwise the refusal has been shown.
    bool admits(const QString& result)
    {
        const QString message = isStoredText(result) ? QString() : entryProblemText(result, m_rule);
        if (message.isEmpty())
            return true;
        const QString field = fieldName(*m_edit);
        // the box takes the focus: an in-place editor would take that for the end of the edit and
        // store what it holds, so the focus leaving for the box is kept from the edit's other
        // filters (put first to see it before them)
        m_edit->removeEventFilter(this);
        m_edit->installEventFilter(this);
        m_refusing = true;
        messageBox(field.isEmpty() ? message : formatLangText(loadLangString(kTextInField), field, message),
                   MB_OK | MB_ICONWARNING);
        m_refusing = false;
        return false;
    }

    void guardedPaste()
    {
        if (m_edit->isReadOnly())
            return;
        if (admits(withInserted(QApplication::clipboard()->text())))
            m_edit->paste();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_edit)
            return false;
        if (m_refusing && event->type() == QEvent::FocusOut)
            return true;
        if (m_edit->isReadOnly())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->matches(QKeySequence::Paste) &&
                !(key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier))
                return false;
            // the edit's own paste would cut what does not fit: it pastes only what fits whole
            guardedPaste();
            return true;
        }
        case QEvent::ContextMenu:
            showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::MiddleButton || !QApplication::clipboard()->supportsSelection())
                return false;
            // the press has put the cursor where the text goes; the edit pastes without the selection
            QString result = m_edit->text();
            result.insert(m_edit->cursorPosition(), QApplication::clipboard()->text(QClipboard::Selection));
            return !admits(result);
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* data = drop->mimeData();
            if (!data || !data->hasText())
                return false;
            // text moved inside the edit keeps its characters and length
            if (drop->source() == m_edit && drop->dropAction() == Qt::MoveAction)
                return false;
            QString result = m_edit->text();
            result.insert(m_edit->cursorPositionAt(drop->position().toPoint()), data->text());
            if (admits(result))
                return false;
            drop->ignore();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The edit's own menu, its paste going through the guard.
    void showMenu(const QPoint& at)
    {
        QMenu* menu = m_edit->createStandardContextMenu();
        if (!menu)
            return;
        // through the event queue: a refusal's box must not run while the menu that is being
        // closed (and deleted) is still sending the command
        for (QAction* action : menu->actions()) {
            if (QObject::disconnect(action, SIGNAL(triggered()), m_edit, SLOT(paste())))
                connect(action, &QAction::triggered, this, [this] { guardedPaste(); }, Qt::QueuedConnection);
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    }

    QLineEdit* m_edit;
    EntryRule m_rule;
    QString m_stored;
    bool m_keepStored = false;
    bool m_refusing = false;  // the refusal's box is showing
};

const char* const kEntryGuardProperty = "vezEntryGuard";

EntryGuard* entryGuardOf(const QLineEdit& edit)
{
    return dynamic_cast<EntryGuard*>(edit.property(kEntryGuardProperty).value<QObject*>());
}

bool holdsStoredText(const QLineEdit& edit)
{
    const EntryGuard* guard = entryGuardOf(edit);
    return guard && guard->isStoredText(edit.text());
}

}  // namespace

void limitEntry(QLineEdit* edit, EntryRule rule)
{
    if (!edit)
        return;
    // a longer text it already holds (stored before the limit) is not cut
    const QString held = edit->text();
    edit->setMaxLength(rule.maxChars);
    if (held.size() > rule.maxChars)
        showEntryText(edit, held);
    // one guard per edit (a dialog may limit an entry its template limited already)
    delete entryGuardOf(*edit);
    auto* guard = new EntryGuard(edit, rule);
    edit->installEventFilter(guard);
    edit->setProperty(kEntryGuardProperty, QVariant::fromValue<QObject*>(guard));
}

void showEntryText(QLineEdit* edit, const QString& text)
{
    if (!edit)
        return;
    // typing no longer stops at the width: a change is refused with the limit's message instead
    if (text.size() > edit->maxLength())
        edit->setMaxLength(std::max(kUnlimitedEntry, static_cast<int>(text.size())));
    edit->setText(text);
}

QString foreignCharactersText(const QString& text, int messageId)
{
    const EntryProblem problem = checkEntryText(text, kSearchText);
    if (problem.kind != EntryProblem::Foreign)
        return QString();
    QStringList shown;
    for (qsizetype i = 0; i < problem.foreign.size(); ++i) {
        const qsizetype n = problem.foreign.at(i).isHighSurrogate() && i + 1 < problem.foreign.size() ? 2 : 1;
        shown << QStringLiteral("\"%1\"").arg(problem.foreign.mid(i, n));
        i += n - 1;
    }
    return formatLangText(loadLangString(messageId), shown.join(QStringLiteral(", ")));
}

QString entryProblemText(const QString& text, EntryRule rule)
{
    const EntryProblem problem = checkEntryText(text, rule);
    switch (problem.kind) {
    case EntryProblem::TooLong:
        return formatLangText(loadLangString(kTextTooLong), problem.maxChars);
    case EntryProblem::Foreign: {
        // a search stores nothing: its characters cannot be found, not saved
        const bool search = rule.maxChars == kSearchText.maxChars && rule.oneLine == kSearchText.oneLine;
        return foreignCharactersText(text, search ? kTextNotSought : kTextForeign);
    }
    case EntryProblem::LineBreak:
        return loadLangString(kTextLineBreak);
    case EntryProblem::None:
        break;
    }
    return QString();
}

QString namedFieldText(const QWidget& field, const QString& message)
{
    const QString name = fieldName(field);
    return name.isEmpty() ? message : formatLangText(loadLangString(kTextInField), name, message);
}

QString entryProblemText(const QLineEdit& edit, EntryRule rule)
{
    if (holdsStoredText(edit))
        return QString();
    const QString message = entryProblemText(edit.text(), rule);
    const QString field = message.isEmpty() ? QString() : fieldName(edit);
    return field.isEmpty() ? message : formatLangText(loadLangString(kTextInField), field, message);
}

bool refuseEditedText(QLineEdit* editor, EntryRule rule, const QModelIndex& index)
{
    if (!editor)
        return false;
    const QString text = editor->text();
    const QString problem = holdsStoredText(*editor) ? QString() : entryProblemText(text, rule);
    if (problem.isEmpty())
        return false;
    const QString message = namedFieldText(*editor, problem);
    QPointer<QAbstractItemView> view;
    for (QWidget* w = editor->parentWidget(); w && !view; w = w->parentWidget())
        view = qobject_cast<QAbstractItemView*>(w);
    const QPersistentModelIndex at(index);
    QObject* context = view ? static_cast<QObject*>(view.data()) : QCoreApplication::instance();
    QMetaObject::invokeMethod(
        context,
        [message, view, at, text] {
            messageBox(message, MB_OK | MB_ICONWARNING);
            // once the box's focus changes are over: an editor opened before would lose the focus
            // and be committed again
            if (view)
                QMetaObject::invokeMethod(
                    view,
                    [view, at, text] {
                        if (view && at.isValid())
                            editAgainWith(view, at, text);
                    },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

QLineEdit* editAgainWith(QAbstractItemView* view, const QModelIndex& index, const QString& text)
{
    if (!view || !index.isValid())
        return nullptr;
    view->setCurrentIndex(index);
    view->edit(index);
    for (QLineEdit* edit : view->viewport()->findChildren<QLineEdit*>()) {
        if (!edit->isVisible())
            continue;
        if (EntryGuard* guard = entryGuardOf(*edit))
            guard->showUnstored(text);
        else
            showEntryText(edit, text);
        return edit;
    }
    return nullptr;
}

bool refuseEntryText(const QString& text, EntryRule rule, QWidget* entry)
{
    auto* edit = qobject_cast<QLineEdit*>(entry);
    const QString message = edit && edit->text() == text ? entryProblemText(*edit, rule) : entryProblemText(text, rule);
    if (message.isEmpty())
        return false;
    messageBox(message, MB_OK | MB_ICONWARNING);
    if (entry) {
        entry->setFocus();
        if (edit)
            edit->selectAll();
    }
    return true;
}

bool searchEntryText(QLineEdit* edit, QString& sought)
{
    sought = edit ? plainFor1251(edit->text()) : QString();
    const QString message = edit ? entryProblemText(sought, kSearchText) : QString();
    if (message.isEmpty())
        return true;
    const QString field = fieldName(*edit);
    messageBox(field.isEmpty() ? message : formatLangText(loadLangString(kTextInField), field, message),
               MB_OK | MB_ICONWARNING);
    edit->setFocus();
    edit->selectAll();
    return false;
}
