#pragma once

// Every modal dialog of the program runs through runModal(): the message boxes, our dialogs and
// our wrappers of Qt's file, print and colour dialogs. The program runs them for real. A test
// turns answers on and queues one answer per modal run: what it expects to see (the template
// number, or a part of the box's text) and what to do (press a button, a key, or act on the live
// dialog). A run with nothing queued, or the wrong dialog, fails the test at once and names the
// dialog and its text; answers left over fail it at its end (the test support checks that).

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

namespace modal {

// How a dialog names itself: key is its template number ("377"), "box" for a message box, or
// "file", "print", "preview", "colour" for our wrappers of Qt's dialogs (which use Qt's own widgets, not the
// desktop's, so a test can act on them); text is the message or the caption.
void setIdentity(QDialog& dialog, const QString& key, const QString& text);
QString identityKey(const QDialog& dialog);
QString identityText(const QDialog& dialog);

// Runs the dialog modally and returns its result (QDialog::exec()'s value, or what an answer gave).
int runModal(QDialog& dialog);

class Answer {
public:
    // expect: the dialog's key, a part of its text, or "*" for any dialog.
    // Clicks the dialog's control c<id>.
    static Answer button(const QString& expect, int id);
    // Presses a key on the control that has the focus.
    static Answer key(const QString& expect, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Runs any action on the shown dialog; the action must end it.
    static Answer action(const QString& expect, std::function<void(QDialog&)> act);
    // Ends the dialog with a result, without touching its controls.
    static Answer result(const QString& expect, int result);

    const QString& expect() const { return m_expect; }
    QString describe() const;
    bool matches(const QDialog& dialog) const;
    // Performs the answer on a shown dialog; false with a reason when it cannot.
    bool perform(QDialog& dialog, QString& problem) const;

private:
    enum class Kind { Button, Key, Action, Result };
    Kind m_kind = Kind::Result;
    QString m_expect;
    int m_value = 0;
    Qt::KeyboardModifiers m_modifiers;
    std::function<void(QDialog&)> m_action;
};

// ---- test side --------------------------------------------------------------------------------
using FailureHandler = std::function<void(const QString& message)>;

// From now on every modal run takes the next queued answer; failures go to onFailure.
void enableAnswers(FailureHandler onFailure);
void disableAnswers();
bool answersEnabled();
// Tells the test (the failure handler) about an interaction nobody answered; other seams use it.
void reportUnexpected(const QString& message);
void queueAnswer(Answer answer);
int queuedAnswers();
// The answers never used, described; the queue is empty afterwards.
QStringList takeUnusedAnswers();

}  // namespace modal
