#include "bank/RazdelList.h"

#include "bank/DocQuest.h"
#include "bank/QuestFrame.h"
#include "bank/QuestListForm.h"
#include "bank/TreeCtrlBase.h"
#include "bank/TreeTexts.h"
#include "data/Instructor.h"
#include "data/QuestionDocumentCheck.h"
#include "data/Section.h"
#include "data/Speciality.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/WaitCursor.h"
#include "platform/qt/WindowOwner.h"
#include "shell/ComboBox.h"
#include "shell/DbReconnect.h"
#include "shell/DocTemplates.h"
#include "shell/HelpWindow.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"
#include "shell/TcxMsgBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWindow>

namespace {

constexpr int kTextErrorCaption = 2943;
constexpr int kTextFlashNotPlayed = 2946;

// The layout's tree is ours: its class must be known before the layout loads.
int templateWithControls()
{
    registerTreeControls();
    return CRazdelList::kTemplate;
}

bool hasFile(const std::string& file)
{
    return !file.empty() && file != "NULL";
}

}  // namespace

void showFlashNotice(QWidget* owner)
{
    CTcxMsgBox box(owner);
    box.setText(loadLangString(kTextFlashNotPlayed));
    box.addButton(IDOK, true, true);
    box.setCaption(loadLangString(kTextErrorCaption));  // before the layout: the box is as wide as its title needs
    box.DoModal();
}

CRazdelList::CRazdelList(int listMode, bool modal, QWidget* parent)
    : CDialogBase(templateWithControls(), parent), m_listMode(listMode), m_modal(modal)
{
    m_tree = control<CTreeCtrlBase>(kTree);
    m_combo = control<mfcx::ComboBox>(kCombo);
    if (!modal) {
        // beside the editor windows, over the frame's document area
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setModal(false);
        // as the main window is: a help window shown stays in front of the list
        CHelpWindow::keepInFrontOf(this);
    }
    if (m_combo)
        connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &CRazdelList::onSpecialityChanged);
    if (m_tree) {
        connect(m_tree, &QTreeWidget::currentItemChanged, this, &CRazdelList::onTreeSelectionChanged);
        connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
        // an edit may make the selected section a question node or take its questions away
        connect(m_tree, &CTreeCtrlBase::itemsEdited, this, &CRazdelList::onItemsEdited);
        connect(m_tree, &CTreeCtrlBase::changedElsewhere, this, &CRazdelList::reloadTree);
    }
    // the list's keys: find in the tree and save it; print does nothing here
    for (const AcceleratorEntry& key : loadAcceleratorResource(kTreeAccelerators)) {
        if (key.command != treecmd::FindKey && key.command != treecmd::SaveTree)
            continue;
        auto* action = new QAction(this);
        action->setShortcut(key.key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const int command = key.command == treecmd::FindKey ? treecmd::Find : key.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_tree)
                m_tree->runCommand(command);
        });
        addAction(action);
    }
    if (!modal) {
        initDialog();
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &CRazdelList::onFocusWindowChanged);
        if (parent)
            parent->window()->installEventFilter(this);
    }
}

CRazdelList::~CRazdelList()
{
    CInstructor::getInstance().openSpeciality(-1);
}

bool CRazdelList::OnInitDialog()
{
    WaitCursor wait;
    CInstructor& instructor = CInstructor::getInstance();
    instructor.openSpeciality(-1);
    CSpecRec open;
    m_specialityCode = instructor.getSpecialityInfo(open) == 0 && open.kod > 0 ? static_cast<int>(open.kod) : -1;

    m_specialities.clear();
    loadLeafSpecialities(true, m_specialities);
    if (m_combo) {
        const QSignalBlocker block(m_combo);
        m_combo->clear();
        m_combo->addItem(loadLangString(kTextAllSpecialities), 1, QString());
        for (const CSpecRec& s : m_specialities) {
            const QString name = toQString(s.speciality);
            m_combo->addItem(name, 1, name);
        }
    }
    if (m_tree) {
        m_tree->checkBoxes = false;
        m_tree->mode = m_listMode == 2 ? 1 : 0;
        m_tree->pruneEmpty = m_listMode == 3;
        m_tree->initImageLists();
        m_tree->setMenuFlag(true);
    }
    loadSections();

    int entry = 0;
    for (std::size_t i = 0; i < m_specialities.size(); ++i)
        if (static_cast<int>(m_specialities[i].kod) == m_specialityCode) {
            entry = static_cast<int>(i) + 1;
            break;
        }
    if (m_combo) {
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(entry);
    }
    onSpecialityChanged(entry);
    if (m_modal)
        raise();
    return true;
}

void CRazdelList::loadSections()
{
    if (!m_tree)
        return;
    WaitCursor wait;
    std::vector<CRazdelRec> sections;
    // the list's read does not ask about the server itself
    if (rowsNotRead(loadSectionList(m_listMode, sections)))
        tellRowsNotRead(false);
    m_tree->fillFromSections(sections);
}

void CRazdelList::onSpecialityChanged(int index)
{
    WaitCursor wait;
    // by position: two specialities may bear one name
    m_specialityCode = index >= 1 && index <= static_cast<int>(m_specialities.size())
                           ? static_cast<int>(m_specialities[index - 1].kod)
                           : -1;
    if (!m_tree)
        return;
    m_tree->applyCheckedSections(m_specialityCode);
    if (QTreeWidgetItem* root = m_tree->firstTopLevelItem()) {
        m_tree->items().recount(true);
        m_tree->updateCaptions(root, false);
    } else {
        m_tree->refreshTree();
    }
    m_tree->setFocus();
    onTreeSelectionChanged();
}

// A question node: an item with questions and no children. Nothing else opens.
bool CRazdelList::canOpen(QTreeWidgetItem* item) const
{
    CTreeItem record;
    return m_tree && item && item->childCount() == 0 &&
           m_tree->items().findByHandle(CTreeCtrlBase::handleOf(item), &record) >= 0 && hasFile(record.file);
}

void CRazdelList::onTreeSelectionChanged()
{
    if (auto* ok = control<QAbstractButton>(IDOK))
        ok->setEnabled(canOpen(m_tree ? m_tree->currentItem() : nullptr));
}

void CRazdelList::onItemsEdited()
{
    onTreeSelectionChanged();
    // a rename of the node open in an editor renames its window, whichever list opened it (a list
    // opened again from the menu did not)
    CMainFrame* frame = CMainFrame::instance();
    if (!m_tree || !frame || !frame->client())
        return;
    bool renamed = false;
    for (QMdiSubWindow* sub : frame->client()->subWindowList()) {
        auto* editor = qobject_cast<CQuestFrame*>(sub);
        CTreeItem record;
        if (!editor || !editor->form() || !editor->document() ||
            m_tree->items().findById(editor->form()->section().id, &record) < 0)
            continue;
        const QString name = toQString(record.name);
        if (editor->windowTitle() == name)
            continue;
        editor->document()->title = record.name;
        editor->setWindowTitle(name);
        renamed = true;
    }
    if (renamed)
        frame->updateFrameTitle();
}

void CRazdelList::reloadTree()
{
    if (!m_tree)
        return;
    // the rows as they are now, shown as the user left them where they are still there
    const CTreeCtrlBase::ViewState view = m_tree->viewState();
    m_tree->clear();
    m_tree->checkBoxes = false;
    m_tree->mode = m_listMode == 2 ? 1 : 0;
    m_tree->setMenuFlag(true);
    loadSections();
    onSpecialityChanged(m_combo ? m_combo->currentIndex() : 0);
    m_tree->restoreViewState(view);
    onTreeSelectionChanged();
}

void CRazdelList::selectLastOpenedQuestion()
{
    if (!m_tree)
        return;
    m_tree->setFocus();
    CTreeItem record;
    if (m_tree->items().findById(m_lastOpenedId, &record) >= 0 && record.handle)
        m_tree->setCurrentItem(m_tree->itemOf(record.handle));
}

void CRazdelList::hideWindow()
{
    hide();
}

bool CRazdelList::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        m_sentBehind = false;
    if (event->type() == QEvent::WindowStateChange && m_minimisedWithMain && !isMinimized() && parentWidget()) {
        // brought back alone (Alt+Tab): the main window comes back with it, a modal dialog in front
        m_minimisedWithMain = false;
        QWidget* main = parentWidget()->window();
        if (main->isMinimized()) {
            main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
            main->show();
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    }
    const bool result = CDialogBase::event(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        frontChanged();
    return result;
}

bool CRazdelList::eventFilter(QObject* watched, QEvent* event)
{
    // A part of the main window: minimised with it (the window manager takes the main window's own
    // windows, a modal dialog among them, along, but not the list), else the list would stay alone
    // on the screen, active and deaf to a modal dialog no one sees. It comes back, without the
    // keyboard, when the main window does.
    auto* main = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::WindowStateChange && main && main == parentWidget()->window()) {
        if (main->isMinimized() && isVisible() && !isMinimized()) {
            m_minimisedWithMain = true;
            showMinimized();
        } else if (!main->isMinimized() && m_minimisedWithMain) {
            m_minimisedWithMain = false;
            if (isVisible()) {
                const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
                setAttribute(Qt::WA_ShowWithoutActivating);
                setWindowState(windowState() & ~Qt::WindowMinimized);
                show();
                setAttribute(Qt::WA_ShowWithoutActivating, quiet);
            }
        }
    }
    return CDialogBase::eventFilter(watched, event);
}

void CRazdelList::hideEvent(QHideEvent* event)
{
    CDialogBase::hideEvent(event);
    frontChanged();
}

// In front while it is the active window, whatever came forward before: a mark left by an earlier
// activation would keep the editors' commands from the document the main window shows again.
bool CRazdelList::inFront() const
{
    // the application's active window itself: isActiveWindow() also answers for the window that
    // owns the list
    // once it sent itself behind an editor it opened, it is in front again only when activated
    // anew: the activation asked for the editor's window may not have come (yet)
    return !m_modal && isVisible() && QApplication::activeWindow() == this && !m_sentBehind;
}

// The main window offers the editors' commands only while the list is not in front of them.
void CRazdelList::frontChanged()
{
    if (m_modal)
        return;
    if (CMainFrame* frame = CMainFrame::instance())
        frame->updateCommands();
}

void CRazdelList::onFocusWindowChanged(QWindow* focus)
{
    // the list stands for a part of the main window, but is a window of its own that no owner keeps
    // in front: activated (Alt+Tab, a click on what shows of it), it comes in front of the
    // program's other windows, as the window manager stacked it; one of its boxes activated brings
    // the list up under the box
    if (!focus || !isVisible())
        return;
    QWidget* front = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == focus)
            front = top;
    if (!front || front == this || owner::ownerOf(*front) != this)
        return;
    raise();
    front->raise();
}

void CRazdelList::sendBehind()
{
    if (m_modal)
        return;
    m_sentBehind = true;
    if (isVisible())
        lower();
    frontChanged();
}

void CRazdelList::OnOK()
{
    if (!m_tree)
        return;
    QTreeWidgetItem* item = m_tree->currentItem();
    CTreeItem record;
    if (m_tree->items().findByHandle(CTreeCtrlBase::handleOf(item), &record) < 0)
        return;
    m_lastOpenedId = record.id;
    if (!canOpen(item))
        return;

    // the open editor first: its save question may keep it, and nothing opens then
    CPaneRegistry& panes = paneRegistry();
    if (QWidget* editor = CPaneRegistry::getPaneForMode(panes.formPanes, CPaneRegistry::kQuestionEditing)) {
        // the editor's own window inside the main window, never the main window itself
        QWidget* editorFrame = editor->window();
        for (QWidget* w = editor; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                editorFrame = sub;
                break;
            }
        if (editorFrame == window() || editorFrame == CMainFrame::instance())
            return;
        QPointer<QWidget> closing = editorFrame;
        if (!editorFrame->close())
            return;
        // gone before the next editor registers its panes; a modal list runs inside the
        // editor's command, which must not lose its window under it
        if (!m_modal && closing && closing->testAttribute(Qt::WA_DeleteOnClose))
            delete closing.data();
    }

    CMainFrame* frame = CMainFrame::instance();
    if (frame)
        frame->hideTicketsList();
    const int id = m_tree->getItemId(item);
    CInstructor::getInstance().openSection(id);
    if (checkQuestionDocument(id) == 82)
        showFlashNotice(this);

    panes.setCurrentMode(CPaneRegistry::kQuestionEditing);
    CDocTemplate* editorKind = getDocTemplate(doctemplate::QuestionEditor);
    QWidget* opened = editorKind ? editorKind->openDocumentFile() : nullptr;
    if (frame)
        frame->update();
    if (auto* form = dynamic_cast<IQuestListForm*>(panes.getPane(panes.formPanes))) {
        form->reloadQuestionList();
        if (auto* w = dynamic_cast<QWidget*>(form)) {
            w->activateWindow();
            w->update();
        }
    } else if (opened) {
        opened->activateWindow();
    }
    if (!m_modal)
        sendBehind();
    else
        done(IDOK);
}
