#pragma once

// Text entries whose text is stored: they stop at their column's width, and what cannot be stored
// as typed (too long, characters 1251 lacks, a line break in a name) is refused with a message
// that says why, before anything is stored.

#include "platform/qt/EntryCheck.h"

#include <QString>

class QLineEdit;
class QObject;
class QWidget;

// The edit stops at rule's width; a paste that would not fit or breaks the rule is refused with
// the message, so nothing pasted is cut.
void limitEntry(QLineEdit* edit, EntryRule rule);

// The message for text's problem under rule; empty when it can be stored as typed.
QString entryProblemText(const QString& text, EntryRule rule);

// Shows the problem of text under rule (the entry, when given, then has the focus with its text
// selected); true when the text was refused.
bool refuseEntryText(const QString& text, EntryRule rule, QWidget* entry = nullptr);

// The same for an in-place editor being committed: the message comes through the event queue,
// after the editor has closed (a box shown during the commit would commit it again).
bool refuseEditedText(const QString& text, EntryRule rule, QObject* context);
