/*
 * Runs the specialities dialog around a CTreeCtrlSpec. The constructor finds the tree and wires
 * its signals, the Open and Find buttons, and window-wide shortcuts for two accelerator commands.
 * OnInitDialog fills the tree and refuses to open the window when no rows were read. Each
 * selection change refreshes the read-only short-name edit and the Open button's state. runCommand
 * routes menu and key commands to the tree. done asks about unsaved tree changes on every way out.
 */
#include "bank/SpecialityDlg.h"

#include "bank/TreeCtrlBase.h"
#include "bank/TreeCtrlSpec.h"
#include "bank/TreeTexts.h"
#include "data/Instructor.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QLineEdit>

namespace {

constexpr int kTextSaveTree = 373;
constexpr int kTree = 1161;
constexpr int kOpenButton = 1015;
constexpr int kFindButton = 1016;
constexpr int kShortNameShown = 1189;
constexpr int kCloseCommand = 32768;

}  // namespace

// ---- the speciality tree dialog ----------------------------------------------------------------

CSpecialityDlg::CSpecialityDlg(QWidget* parent) : CDialogBase(specialityTemplate(kTemplate), parent)
{
    m_tree = control<CTreeCtrlSpec>(kTree);
    // Only the tree's find key and the close command are taken from the accelerator table; every
    // other entry is skipped. WindowShortcut makes them fire while any child of the dialog has
    // focus.
    for (const AcceleratorEntry& key : loadAcceleratorResource(kTreeAccelerators)) {
        if (key.command != treecmd::FindKey && key.command != kCloseCommand)
            continue;
        auto* action = new QAction(this);
        action->setShortcut(key.key);
        action->setShortcutContext(Qt::WindowShortcut);
        const int command = key.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        addAction(action);
    }
    if (auto* open = control<QAbstractButton>(kOpenButton))
        connect(open, &QAbstractButton::clicked, this, &CSpecialityDlg::openSelected);
    if (auto* find = control<QAbstractButton>(kFindButton))
        connect(find, &QAbstractButton::clicked, this, [this] {
            // The focus goes back to the tree afterwards, so the keys that follow reach it and not
            // the button.
            runCommand(treecmd::FindKey);
            if (m_tree)
                m_tree->setFocus();
        });
    if (m_tree) {
        connect(m_tree, &QTreeWidget::currentItemChanged, this, &CSpecialityDlg::onSelectionChanged);
        connect(m_tree, &CTreeCtrlSpec::openRequested, this, &CSpecialityDlg::openSelected);
        connect(m_tree, &CTreeCtrlSpec::specialityAdded, this, &CSpecialityDlg::updateOkButton);
        m_tree->installEventFilter(this);
    }
    if (auto* shown = control<QLineEdit>(kShortNameShown))
        shown->setReadOnly(true);
}

bool CSpecialityDlg::OnInitDialog()
{
    // With no tree control the dialog still opens, empty.
    if (!m_tree)
        return true;
    // a tree of nothing read is no answer: the window says so and does not open
    if (rowsNotRead(m_tree->init())) {
        tellRowsNotRead(true);
        return false;
    }
    if (QTreeWidgetItem* first = m_tree->topLevelItem(0)) {
        m_tree->setCurrentItem(first);
        first->setExpanded(true);
    }
    // Called directly so an empty tree, which sets no current item, still gets the edit and the
    // button brought in line.
    onSelectionChanged();
    m_tree->setFocus();
    return true;
}

void CSpecialityDlg::onSelectionChanged()
{
    if (!m_tree)
        return;
    m_tree->onSelChanged();
    if (auto* shown = control<QLineEdit>(kShortNameShown))
        shown->setText(m_tree->currentName);
    updateOkButton();
}

bool CSpecialityDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::FocusIn && m_tree->currentItem()) {
        if (auto* shown = control<QLineEdit>(kShortNameShown)) {
            shown->setText(m_tree->currentName);
            shown->setEnabled(true);
        }
    }
    return CDialogBase::eventFilter(watched, event);
}

void CSpecialityDlg::updateOkButton()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    if (auto* open = control<QAbstractButton>(kOpenButton))
        open->setEnabled(item && !m_tree->currentName.isEmpty() && item->childCount() == 0);
}

void CSpecialityDlg::openSelected()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    if (!item)
        return;
    // The speciality is opened for folders too, but the result matters only for a leaf. A folder
    // goes to name editing, a leaf that opened (0) goes to editSpeciality, and any other result
    // shows the error box.
    const int opened = CInstructor::getInstance().openSpeciality(m_tree->getSpecialityId(item));
    if (item->childCount() > 0) {
        m_tree->OnEditItem();
    } else if (opened != 0) {
        langMessageBox(kTextSpecNotOpened, MB_OK | MB_ICONERROR);
    } else {
        m_tree->editSpeciality();
    }
    if (auto* shown = control<QLineEdit>(kShortNameShown))
        shown->setText(m_tree->currentName);
    updateOkButton();
    m_tree->setFocus();
}

bool CSpecialityDlg::runCommand(int id)
{
    // Close goes through done with IDOK, so the save question below is still asked.
    if (id == kCloseCommand) {
        done(IDOK);
        return true;
    }
    if (!m_tree)
        return false;
    // Both find commands are handled here and never reach the tree's own runCommand.
    if (id == treecmd::FindKey || id == treecmd::Find) {
        m_tree->OnFind();
        return true;
    }
    const bool ran = m_tree->runCommand(id);
    // Refreshed after every command, run or not, since a command may move the selection or rename
    // the item.
    onSelectionChanged();
    return ran;
}

void CSpecialityDlg::done(int result)
{
    // asked however the dialog ends; a failed save keeps it open
    if (m_tree && m_tree->modified) {
        // Yes followed by a failed save (nonzero) returns, so the dialog stays open and the tree
        // stays modified. No, or a good save, clears the flag, so the question is not asked again.
        if (langMessageBox(kTextSaveTree, MB_YESNO | MB_ICONQUESTION) == IDYES && m_tree->OnSave() != 0)
            return;
        m_tree->modified = false;
    }
    CDialogBase::done(result);
}
