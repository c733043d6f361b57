/*
 * Sends every modal dialog run either to a real exec() or, once a test has enabled answers, to a
 * queue of scripted answers held in one static State. Each dialog carries its identity as two
 * dynamic properties. describeDialog turns these into failure messages, and Answer::matches
 * compares them with an answer's expectation. runAnswered takes the front answer, checks it
 * against the dialog, shows the dialog and performs the answer synchronously. The run counts as
 * answered only if the dialog finished during that call.
 */
#include "platform/qt/ModalSeam.h"

#include "platform/qt/WindowOwner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <deque>

namespace modal {

namespace {

const char kKeyProperty[] = "vezModalKey";
const char kTextProperty[] = "vezModalText";

struct State {
    bool enabled = false;
    FailureHandler fail;
    std::deque<Answer> queue;
};

State& state()
{
    static State s;
    return s;
}

QString describeDialog(const QDialog& dialog)
{
    const QString key = identityKey(dialog);
    const QString text = identityText(dialog);
    // Key "377" gives dialog 377 "text", and key "box" gives box "text". With no key, the Qt class
    // name is used.
    const QString name = key.isEmpty() ? QStringLiteral("dialog of class %1").arg(QLatin1String(dialog.metaObject()->className()))
                                       : (key == QLatin1String("box") ? QStringLiteral("box") : QStringLiteral("dialog ") + key);
    return QStringLiteral("%1 \"%2\"").arg(name, text);
}

void report(const QString& message)
{
    if (state().fail)
        state().fail(message);
}

}  // namespace

void setIdentity(QDialog& dialog, const QString& key, const QString& text)
{
    dialog.setProperty(kKeyProperty, key);
    dialog.setProperty(kTextProperty, text);
}

QString identityKey(const QDialog& dialog)
{
    return dialog.property(kKeyProperty).toString();
}

QString identityText(const QDialog& dialog)
{
    const QVariant text = dialog.property(kTextProperty);
    // Without an explicit text, the window title stands in, as read at the time of the call.
    return text.isValid() ? text.toString() : dialog.windowTitle();
}

namespace {

// A test's run: the next queued answer performed on the shown dialog.
int runAnswered(QDialog& dialog)
{
    State& s = state();
    const QString who = describeDialog(dialog);
    if (s.queue.empty()) {
        report(QStringLiteral("modal %1 ran with no answer queued").arg(who));
        return -1;
    }
    const Answer answer = std::move(s.queue.front());
    // The answer is used up even when it then fails to match.
    s.queue.pop_front();
    if (!answer.matches(dialog)) {
        report(QStringLiteral("modal %1 ran, but the next answer expects \"%2\"").arg(who, answer.expect()));
        return -1;
    }

    QPointer<QDialog> guard(&dialog);
    bool finished = false;
    int result = -1;
    // Connected before show(), so a finished() emitted anywhere inside perform() is caught. result
    // keeps the value passed to done().
    const auto connection = QObject::connect(&dialog, &QDialog::finished, [&](int r) {
        finished = true;
        result = r;
    });
    dialog.setModal(true);
    dialog.show();
    QString problem;
    if (!answer.perform(dialog, problem))
        report(QStringLiteral("modal %1: %2").arg(who, problem));
    QObject::disconnect(connection);
    if (!finished) {
        if (problem.isEmpty())
            report(QStringLiteral("modal %1 is still open after the answer %2").arg(who, answer.describe()));
        // The guard covers an answer that deleted the dialog. A dialog that is still alive but
        // unfinished is hidden so it does not stay on screen, and the run returns -1.
        if (guard)
            guard->hide();
        return -1;
    }
    return result;
}

}  // namespace

int runModal(QDialog& dialog)
{
    // Ownership is given on both paths, before the check for test answers.
    owner::giveOwner(dialog);
    if (state().enabled)
        return runAnswered(dialog);
    QWidget* owner = owner::ownerOf(dialog);
    QPointer<QDialog> guard(&dialog);
    const int result = dialog.exec();
    // the keyboard goes back to the window the dialog belongs to
    const QWidget* active = QApplication::activeWindow();
    // The keyboard is returned only when no window is active, or the dialog itself still is. A
    // window activated meanwhile keeps the keyboard.
    if (!active || active == guard.data())
        owner::returnKeyboard(owner);
    return result;
}

Answer Answer::button(const QString& expect, int id)
{
    Answer a;
    a.m_kind = Kind::Button;
    a.m_expect = expect;
    a.m_value = id;
    return a;
}

Answer Answer::key(const QString& expect, int key, Qt::KeyboardModifiers modifiers)
{
    Answer a;
    a.m_kind = Kind::Key;
    a.m_expect = expect;
    a.m_value = key;
    a.m_modifiers = modifiers;
    return a;
}

Answer Answer::action(const QString& expect, std::function<void(QDialog&)> act)
{
    Answer a;
    a.m_kind = Kind::Action;
    a.m_expect = expect;
    a.m_action = std::move(act);
    return a;
}

Answer Answer::result(const QString& expect, int result)
{
    Answer a;
    a.m_kind = Kind::Result;
    a.m_expect = expect;
    a.m_value = result;
    return a;
}

QString Answer::describe() const
{
    switch (m_kind) {
    case Kind::Button: return QStringLiteral("button %1 for \"%2\"").arg(m_value).arg(m_expect);
    case Kind::Key: return QStringLiteral("key 0x%1 for \"%2\"").arg(m_value, 0, 16).arg(m_expect);
    case Kind::Action: return QStringLiteral("action for \"%1\"").arg(m_expect);
    case Kind::Result: return QStringLiteral("result %1 for \"%2\"").arg(m_value).arg(m_expect);
    }
    return QString();
}

bool Answer::matches(const QDialog& dialog) const
{
    if (m_expect == QLatin1String("*") || m_expect == identityKey(dialog))
        return true;
    // An empty expect matches only a dialog whose key is also empty. Otherwise a part of the text
    // is enough: "Save" matches "Save changes?".
    return !m_expect.isEmpty() && identityText(dialog).contains(m_expect);
}

bool Answer::perform(QDialog& dialog, QString& problem) const
{
    switch (m_kind) {
    case Kind::Button: {
        auto* b = dialog.findChild<QAbstractButton*>(QStringLiteral("c%1").arg(m_value));
        // Looks up the child named c<id> and refuses it if it is hidden or disabled, as a user
        // could not press it either.
        if (!b || !b->isVisible() || !b->isEnabled()) {
            problem = QStringLiteral("no enabled button %1").arg(m_value);
            return false;
        }
        b->click();
        return true;
    }
    case Kind::Key: {
        QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        QKeyEvent press(QEvent::KeyPress, m_value, m_modifiers);
        QKeyEvent release(QEvent::KeyRelease, m_value, m_modifiers);
        QPointer<QWidget> alive(target);
        QCoreApplication::sendEvent(target, &press);
        // The press may close and delete the target, so the release is sent only if the widget is
        // still alive.
        if (alive)
            QCoreApplication::sendEvent(target, &release);
        return true;
    }
    case Kind::Action:
        // Counts as performed whatever the action did. If the dialog stays open, runAnswered
        // reports it as still open.
        m_action(dialog);
        return true;
    case Kind::Result:
        dialog.done(m_value);
        return true;
    }
    return false;
}

void enableAnswers(FailureHandler onFailure)
{
    state().enabled = true;
    state().fail = std::move(onFailure);
}

void disableAnswers()
{
    state().enabled = false;
    // Leftover answers are dropped here without a report. takeUnusedAnswers is the way to see them
    // first.
    state().fail = nullptr;
    state().queue.clear();
}

void reportUnexpected(const QString& message)
{
    report(message);
}

bool answersEnabled()
{
    return state().enabled;
}

void queueAnswer(Answer answer)
{
    state().queue.push_back(std::move(answer));
}

int queuedAnswers()
{
    return static_cast<int>(state().queue.size());
}

QStringList takeUnusedAnswers()
{
    QStringList out;
    for (const Answer& a : state().queue)
        out << a.describe();
    state().queue.clear();
    return out;
}

}  // namespace modal
