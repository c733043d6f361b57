/*
 * Builds Qt's own colour dialog, registered with the modal seam under the "colour" key, and runs
 * it only through modal::runModal.
 */
#include "platform/qt/ColorDialog.h"

#include "platform/qt/ModalSeam.h"

CColorDialog::CColorDialog(const QColor& initial, QWidget* parent) : QColorDialog(initial, parent)
{
    setOption(QColorDialog::DontUseNativeDialog);
    modal::setIdentity(*this, QString::fromLatin1(kKey), windowTitle());
}

int CColorDialog::DoModal()
{
    return modal::runModal(*this);
}
