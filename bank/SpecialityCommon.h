#pragma once

// What the speciality dialogs share: the texts the language library adds for them, the layout
// classes they need, and the wait cursor.

#include "platform/qt/WaitCursor.h"

inline constexpr int kTextSpecNotSaved = 2401;      // a speciality (row or sections) could not be saved
inline constexpr int kTextSpecTreeNotSaved = 2402;  // the tree's changes could not be saved
inline constexpr int kTextSpecNotOpened = 2403;     // the speciality could not be opened

// Registers the trees the layouts 149 and 150 name.
void registerSpecialityControls();

class CDialogBase;
class QString;

// The layout's classes registered first: a dialog's constructor passes its template through.
int specialityTemplate(int templateId);
// The text of edit c<id>; "" without one.
QString specialityEditText(const CDialogBase& dialog, int id);
void setSpecialityEditText(const CDialogBase& dialog, int id, const QString& text, int maxLength);
