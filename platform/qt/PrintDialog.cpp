#include "platform/qt/PrintDialog.h"

#include "platform/qt/ModalSeam.h"

CPrintDialog::CPrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent)
{
    modal::setIdentity(*this, QString::fromLatin1(kKey), windowTitle());
}

int CPrintDialog::DoModal()
{
    return modal::runModal(*this);
}

CPrintPreviewDialog::CPrintPreviewDialog(QPrinter* printer, QWidget* parent) : QPrintPreviewDialog(printer, parent)
{
    modal::setIdentity(*this, QString::fromLatin1(kKey), windowTitle());
}

int CPrintPreviewDialog::DoModal()
{
    return modal::runModal(*this);
}
