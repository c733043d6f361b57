#pragma once

// Text entries whose text is stored: they stop at their column's width, and what cannot be stored
// as typed (too long, characters 1251 lacks, a line break in a name) is refused with a message
// that says why, before anything is stored.

#include "platform/qt/EntryCheck.h"

#include <QString>

class QAbstractItemView;
class QLineEdit;
class QModelIndex;
class QObject;
class QWidget;

// A text the program puts into a limited edit is taken for the stored one: that text is accepted
// as it is wherever the edit's text is checked (a name stored before the limit, typed over and
// typed back), however the rule reads it.
//
// The edit stops at rule's width (or at the length of a longer text it already holds, which is
// never cut); text that enters it any other way than typed key by key (the paste keys, the
// context menu's paste, a middle click, a drop) is refused with the message when it would not
// fit or breaks the rule, so nothing that enters is cut.
void limitEntry(QLineEdit* edit, EntryRule rule);

// Puts text into an edit limited by limitEntry without cutting it: a stored text longer than the
// rule shows whole (a change to it is refused when stored).
void showEntryText(QLineEdit* edit, const QString& text);

// The message for text's problem under rule; empty when it can be stored as typed.
QString entryProblemText(const QString& text, EntryRule rule);

// messageId formatted with the characters of text that 1251 lacks, each once ("ā", "š");
// empty when it has none.
QString foreignCharactersText(const QString& text, int messageId);

// message as the refusal of a dialog's field: "Field "<its label>": message" (text 3002); the
// message alone when the field has no label.
QString namedFieldText(const QWidget& field, const QString& message);

// The same for a dialog's entry: the message names the field by its label.
QString entryProblemText(const QLineEdit& edit, EntryRule rule);

// Shows the problem of text under rule (the entry, when given, is named by its label and then has
// the focus with its text selected); true when the text was refused.
bool refuseEntryText(const QString& text, EntryRule rule, QWidget* entry = nullptr);

// A search entry's text as it is sought among stored texts: a letter no stored text holds as its
// plain letter (plainFor1251), since names are stored so. True when that can be sought; else the
// characters without a plain form are named in a box as by refuseEntryText, and false.
bool searchEntryText(QLineEdit* edit, QString& sought);

// The same for an in-place editor being committed: the message comes through the event queue,
// after the editor has closed (a box shown during the commit would commit it again); then the
// editor opens again on index holding the refused text, for the user to correct it.
bool refuseEditedText(QLineEdit* editor, EntryRule rule, const QModelIndex& index);

// Opens view's in-place editor on index holding text (shown whole); the editor, or null.
QLineEdit* editAgainWith(QAbstractItemView* view, const QModelIndex& index, const QString& text);
