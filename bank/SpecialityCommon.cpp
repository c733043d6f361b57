/*
 * Gives the speciality dialogs their shared helpers: registering the tree classes their layouts
 * name, and reading or writing a line edit by control id. Both edit helpers do nothing when the
 * dialog has no such edit.
 */
#include "bank/SpecialityCommon.h"

#include "bank/TreeCtrlBase.h"
#include "bank/TreeCtrlSpec.h"
#include "shell/DialogBase.h"

#include <QLineEdit>
#include <QString>

void registerSpecialityControls()
{
    registerTreeControls();
    registerSpecTreeControl();
}

int specialityTemplate(int templateId)
{
    registerSpecialityControls();
    return templateId;
}

QString specialityEditText(const CDialogBase& dialog, int id)
{
    auto* edit = dialog.control<QLineEdit>(id);
    return edit ? edit->text() : QString();
}

void setSpecialityEditText(const CDialogBase& dialog, int id, const QString& text, int maxLength)
{
    if (auto* edit = dialog.control<QLineEdit>(id)) {
        // The limit is set before the text, so QLineEdit cuts any longer text down to maxLength.
        edit->setMaxLength(maxLength);
        edit->setText(text);
    }
}
