#include "shell/DialogBase.h"

#include "platform/qt/ControlLoader.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/WindowFrame.h"
#include "platform/qt/WindowOwner.h"
#include "shell/LangLibrary.h"
#include "shell/ScreenPlace.h"
#include "shell/SharedControls.h"
#include "shell/TextEntry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>

CDialogBase::CDialogBase(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId)
{
    registerSharedControls();
    if (const auto ui = resourceSearch().data(ResourceKind::Dialog, templateId))
        m_loaded = loadLayoutInto(*this, *ui);
    if (auto* ok = control<QAbstractButton>(IDOK))
        connect(ok, &QAbstractButton::clicked, this, [this] { pressOk(); });
    if (auto* cancel = control<QAbstractButton>(IDCANCEL))
        connect(cancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
}

CDialogBase::~CDialogBase() = default;

QWidget* CDialogBase::control(int id) const
{
    return findControl(*this, id);
}

bool CDialogBase::initDialog()
{
    if (m_initialised)
        return true;
    m_initialised = true;
    return OnInitDialog();
}

int CDialogBase::DoModal()
{
    initDialog();
    modal::setIdentity(*this, QString::number(m_templateId), windowTitle());
    return modal::runModal(*this);
}

void CDialogBase::setVisible(bool visible)
{
    const bool opening = visible && isWindow() && !isVisible();
    if (opening)
        owner::giveOwner(*this);
    // a window closed with the keyboard gives it back to the window it belongs to
    if (!visible && isWindow() && isVisible() && QApplication::activeWindow() == this) {
        QWidget* belongsTo = owner::ownerOf(*this);
        QDialog::setVisible(false);
        owner::returnKeyboard(belongsTo);
        return;
    }
    if (opening && screen()) {
        // sized to the screen before it shows, so that its lists take their widths from that size;
        // the frame is guessed as its owner's
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        const QSize frame =
            owner && owner->isVisible() ? winframe::frameOnScreen(*owner).size() - owner->size() : QSize(0, 0);
        const QSize room = screen()->availableGeometry().size() - frame;
        const QSize size = testAttribute(Qt::WA_Resized) ? this->size() : sizeHint();
        if (size.width() > room.width() || size.height() > room.height())
            resize(size.boundedTo(room).expandedTo(minimumSizeHint()));
    }
    QDialog::setVisible(visible);
    // the framework centres a dialog over its owner but neither shrinks one larger than the screen
    // nor moves one whose owner is elsewhere: such a dialog comes over its owner, inside the screen
    if (opening && screen() && !screen()->availableGeometry().contains(winframe::frameOnScreen(*this)))
        placeInsideScreen(*this, parentWidget());
}

void CDialogBase::guardEntry(int id, EntryRule rule)
{
    if (auto* edit = control<QLineEdit>(id)) {
        limitEntry(edit, rule);
        m_entries.emplace_back(id, rule);
    }
}

void CDialogBase::pressOk()
{
    // every refused field at once, each named; the first gets the focus
    QStringList problems;
    QLineEdit* first = nullptr;
    for (const auto& [id, rule] : m_entries) {
        auto* edit = control<QLineEdit>(id);
        if (!edit || !edit->isEnabled())
            continue;
        const QString problem = entryProblemText(*edit, rule);
        if (problem.isEmpty())
            continue;
        problems << problem;
        if (!first)
            first = edit;
    }
    if (first) {
        messageBox(problems.join(QLatin1Char('\n')), MB_OK | MB_ICONWARNING);
        first->setFocus();
        first->selectAll();
        return;
    }
    OnOK();
}
