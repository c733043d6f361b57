/*
 * Implements the question editor window: a frame that holds the question view and a side form
 * (template 141) with commands to add questions, variants, text and hint items, edit properties
 * and attributes, delete, save to the database or a .qst file, copy questions from another
 * section, and step through every section. Alongside the document's items the form keeps
 * per-question help tags (m_tags, index number - 1) and attribute rows (m_attrs, by quest_num).
 * Every renumbering moves all three together, and a save writes them in one transaction. OnUpdate
 * sets the buttons through editorEnabling. Main-window commands go first to the focused view, then
 * to the form, then to the frame.
 */
#include "bank/QuestFrame.h"

#include "bank/DocQuest.h"
#include "bank/LayoutDlgs.h"
#include "bank/QuestClientItem.h"
#include "bank/QuestPropDlgs.h"
#include "bank/RazdelList.h"
#include "bank/ViewQuest.h"
#include "data/Card.h"
#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/Instructor.h"
#include "data/QuestAttributes.h"
#include "data/QuestionDocumentCheck.h"
#include "data/ResultCode.h"
#include "data/Section.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"
#include "shell/DocTemplates.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"
#include "shell/StudyBook.h"
#include "shell/TextEntry.h"
#include "shell/VEZFileDlg.h"
#include "shell/VEZAdmin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

// Ids of the form template and its width, the form's buttons and routed commands, and the language
// texts its messages show.
constexpr int kForm = 141;
constexpr int kFormWidth = 120;
constexpr int kAddVariant = 1017;
constexpr int kAddText = 1023;
constexpr int kAddHint = 1024;
constexpr int kDelete = 1037;
constexpr int kClose = 32900;

constexpr int kNoKeyText = 142;
constexpr int kKeyMissingText = 161;
constexpr int kEightVariantsText = 177;
constexpr int kSecondTextText = 336;
constexpr int kSecondHintText = 337;
constexpr int kDeleteAskText = 338;
constexpr int kRenumberAskText = 341;
constexpr int kRenumberRangeText = 342;
constexpr int kUsedByTicketsText = 354;
constexpr int kReplaceBodyText = 176;
constexpr int kSaveFailedText = 2304;
constexpr int kNodeGoneText = 2308;
constexpr int kStoredElsewhereText = 2922;
constexpr int kIncompleteText = 7003;
constexpr int kNotReadWholeText = 2853;
constexpr int kMissingQuestionsText = 2305;
constexpr int kNoSourceSectionText = 3162;
constexpr int kNoSourceQuestionsText = 3163;
constexpr int kSaveFirstText = 2306;
constexpr int kFileWriteText = 2307;
constexpr int kReviewAskText = 343;
constexpr int kFileFilterText = 407;
constexpr int kQstSaveTitleText = 3105;
constexpr int kSaveQst = 1253;
constexpr int kCopy = 1254;
constexpr int kReview = 1203;
constexpr int kHelpTopic = 1248;
constexpr int kListAll = 32867;
constexpr int kListSituations = 32877;
constexpr int kListOrdinary = 32800;
constexpr int kModifiedAskText = 325;
constexpr int kHelpFile = 32874;
constexpr int kBackground = 32838;
constexpr int kInsertClass = 32799;
constexpr int kPrintAll = 32850;
constexpr int kDocumentLayout = 32839;

// A read of a node's rows that gave them all (none stored counts).
bool nodeRowsRead(int rc)
{
    return rc == RC_OK || rc == RC_NOT_FOUND;
}
// the edit commands' ids as the framework numbers them
constexpr int kEditCopy = 57634;
constexpr int kEditCut = 57635;
constexpr int kEditPaste = 57637;
constexpr int kEditSelectAll = 57642;
constexpr int kEditUndo = 57643;

// Combo entries are question numbers padded to three digits: 7 gives "007".
QString entryText(int n)
{
    return QString::asprintf("%03d", n);
}

}  // namespace

// Nothing is enabled unless the user is logged in, the section has a file and the document was
// read whole. With no questions, only adding a question is allowed.
EditorEnabling editorEnabling(const EditorState& s)
{
    EditorEnabling e;
    if (!s.loggedIn || !s.hasFile || !s.complete)
        return e;
    e.addQuestion = e.addVariant = e.addText = e.addHint = true;
    if (s.lastQuestNum > 0) {
        e.deleteQuestion = e.attributes = e.properties = true;
        // The save state depends on three cases. An unmodified document disables save. A modified
        // one with the suppress flag keeps the button's current state and clears the flag. Any
        // other modified one enables save. Example: modified, suppressed, save currently off gives
        // save off and clearSuppress.
        if (!s.modified) {
            e.save = false;
        } else if (s.suppressSaveEnable) {
            e.clearSuppress = true;
            e.save = s.saveEnabledNow;
        } else {
            e.save = true;
        }
    } else {
        e.addVariant = e.addText = e.addHint = false;
        // With no questions, a modified document still clears a pending suppress flag, so the next
        // update with questions decides save from the modified state alone.
        if (s.modified && s.suppressSaveEnable)
            e.clearSuppress = true;
    }
    // In a situation section, fewer than two combo entries, or number 1 selected (the situation
    // question), blocks adding items, properties and attributes; the first case also blocks save.
    if (s.situation) {
        if (s.comboCount < 2)
            e.addVariant = e.addText = e.addHint = e.save = e.properties = e.attributes = false;
        if (s.selectedNumber == 1)
            e.addVariant = e.addText = e.addHint = e.properties = e.attributes = false;
    }
    return e;
}

// ".qst" is appended unless the name already ends with it, case-sensitively. A name under five
// characters always gets it: "a.qst" stays as it is, while ".qst" becomes ".qst.qst" and "A.QST"
// becomes "A.QST.qst".
std::string qstFileName(const std::string& chosen)
{
    if (chosen.size() < 5)
        return chosen + ".qst";
    return chosen.compare(chosen.size() - 4, 4, ".qst") == 0 ? chosen : chosen + ".qst";
}

// ---- the form -------------------------------------------------------------------------------------

CQuestFormView::CQuestFormView(CViewQuest* view, QWidget* parent)
    : QWidget(parent), m_view(view), m_doc(view ? view->document() : nullptr)
{
    // The form registers itself as the document's save form; the destructor unregisters it only
    // while it is still the registered one.
    if (m_doc)
        m_doc->setSaveForm(this);
    if (const auto ui = resourceSearch().data(ResourceKind::Dialog, kForm))
        loadLayoutInto(*this, *ui);
    // Controls of the loaded layout are found by object name "c" plus their id.
    m_combo = findChild<QComboBox*>(QStringLiteral("c%1").arg(kCombo));
    m_tagEdit = findChild<QLineEdit*>(QStringLiteral("c%1").arg(kHelpTag));
    if (m_tagEdit)
        limitEntry(m_tagEdit, kNameColumn);
    if (m_combo)
        connect(m_combo, &QComboBox::activated, this, [this] { showCurrentQuestion(); });
    if (m_tagEdit)
        // typing only: showing a question modifies nothing
        connect(m_tagEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
            const int n = currentNumber();
            if (!doc() || n < 1)
                return;
            // The tag list grows up to the selected number, so typing on a question beyond its end
            // has a slot to write into.
            if (int(m_tags.size()) < n)
                m_tags.resize(std::size_t(n));
            // refused as typed, never kept with "?": the entry goes back to what it held
            if (refuseEntryText(text, kNameColumn)) {
                m_tagEdit->setText(toQString(m_tags[std::size_t(n - 1)]));
                return;
            }
            doc()->SetModifiedFlag();
            m_tags[std::size_t(n - 1)] = fromQString(text);
            // Editing a tag enables save only for a logged-in instructor.
            enable(kSave, CInstructor::getInstance().loggedIn);
        });
    if (auto* b = findChild<QAbstractButton*>(QStringLiteral("c%1").arg(kHelpTagSwitch)))
        connect(b, &QAbstractButton::clicked, this, [this](bool on) {
            if (m_tagEdit)
                m_tagEdit->setEnabled(on);
        });
    // Every button goes through runFormCommand, which applies the login, review and
    // incomplete-node checks.
    for (int id : {kAddQuestion, kAddVariant, kAddText, kAddHint, kSave, kProperties, kDelete, kAttributes, kClose,
                   kSaveQst, kCopy, kReview, kHelpTopic})
        if (auto* b = findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id)))
            connect(b, &QAbstractButton::clicked, this, [this, id] { runFormCommand(id); });
    if (m_view && m_view->document())
        connect(m_view->document(), &CDocQuest::updateAllViews, this, [this] { OnUpdate(); });
    // A login change re-runs OnUpdate so the buttons follow the instructor's state.
    m_loginListener = VEZAdmin::getInstance().addListener([this](VEZAdmin::Event e) {
        if (e == VEZAdmin::Event::LoginChanged)
            OnUpdate();
    });
}

CQuestFormView::~CQuestFormView()
{
    VEZAdmin::getInstance().removeListener(m_loginListener);
    if (m_doc && m_doc->saveForm() == this)
        m_doc->setSaveForm(nullptr);
}

CDocQuest* CQuestFormView::doc() const
{
    return m_doc;
}

QWidget* CQuestFormView::control(int id) const
{
    return findChild<QWidget*>(QStringLiteral("c%1").arg(id));
}

void CQuestFormView::enable(int id, bool on)
{
    if (QWidget* w = control(id))
        w->setEnabled(on);
}

int CQuestFormView::currentNumber() const
{
    // entry index + 1 is the number: the combo always lists 001..lastQuestNum
    return m_combo ? m_combo->currentIndex() + 1 : 0;
}

void CQuestFormView::addComboString(const QString& text)
{
    if (m_combo)
        m_combo->addItem(text);
}

void CQuestFormView::fillCombo(int count)
{
    if (!m_combo)
        return;
    // The combo is rebuilt from 1 to count; a count of 0 leaves it empty.
    m_combo->clear();
    for (int n = 1; n <= count; ++n)
        m_combo->addItem(entryText(n));
}

void CQuestFormView::OnInitialUpdate()
{
    if (doc())
        doc()->SetModifiedFlag(false);
    // The suppress flag starts set, so the first update that finds the document modified keeps the
    // save button as it is.
    m_suppress = true;
    CInstructor::getInstance().getSectionInfo(m_section);
    if (doc())
        doc()->title = m_section.razdel;
    m_attrs.clear();
    loadSectionQuestAttributes(m_section.id, m_attrs);
    // picture snapshots of Flash clips left by earlier windows
    QDir folder(toQString(getExeFolder()));
    for (const QString& name : folder.entryList({QStringLiteral("flashscreen*.bmp")}, QDir::Files))
        folder.remove(name);
}

void CQuestFormView::OnUpdate()
{
    CDocQuest* d = doc();
    EditorState s;
    // During a review pass the user counts as not logged in, which disables every editing button.
    s.loggedIn = CInstructor::getInstance().loggedIn && !m_reviewing;
    s.hasFile = !m_section.file.empty();
    s.complete = !(d && d->incomplete);
    s.lastQuestNum = d ? d->lastQuestNum : 0;
    s.situation = m_section.situation;
    s.comboCount = m_combo ? m_combo->count() : 0;
    s.selectedNumber = currentNumber();
    s.modified = d && d->IsModified();
    s.suppressSaveEnable = m_suppress;
    s.saveEnabledNow = control(kSave) && control(kSave)->isEnabled();
    const EditorEnabling e = editorEnabling(s);
    if (e.clearSuppress)
        m_suppress = false;
    enable(kAddQuestion, e.addQuestion);
    enable(kAddVariant, e.addVariant);
    enable(kAddText, e.addText);
    enable(kAddHint, e.addHint);
    enable(kSave, e.save);
    enable(kProperties, e.properties);
    enable(kDelete, e.deleteQuestion);
    enable(kAttributes, e.attributes);
    enable(kSaveQst, s.loggedIn && s.hasFile && s.complete);  // a part is no copy of the node
    if (m_tagEdit)
        m_tagEdit->setReadOnly(!s.complete);
    for (int id : {kCopy, kReview})
        enable(id, s.loggedIn && s.hasFile && s.complete);
}

void CQuestFormView::showCurrentQuestion()
{
    CDocQuest* d = doc();
    const int n = currentNumber();
    if (m_tagEdit) {
        // A number past the end of the tag list leaves the tag edit's text as it was.
        if (n <= 0)
            m_tagEdit->clear();
        else if (n <= int(m_tags.size()))
            m_tagEdit->setText(toQString(m_tags[std::size_t(n - 1)]));
    }
    if (!d)
        return;
    d->currentItem = nullptr;
    d->findFirstItem(n);
    // Every question shown starts in display mode 0.
    d->displayMode = 0;
    d->updateAllViewsNow();
}

int CQuestFormView::selectedQuestionIndex() const
{
    return m_combo ? m_combo->currentIndex() : -1;
}

void CQuestFormView::selectQuestion(int index)
{
    if (!m_combo)
        return;
    m_combo->setCurrentIndex(index);
    showCurrentQuestion();
    if (m_view)
        m_view->viewport()->update();
}

bool CQuestFormView::selectNextQuestion()
{
    // Returns false at the last entry, or when there is no combo.
    if (!m_combo || m_combo->currentIndex() + 1 >= m_combo->count())
        return false;
    selectQuestion(m_combo->currentIndex() + 1);
    return true;
}

void CQuestFormView::reloadQuestionList()
{
    CDocQuest* d = doc();
    // Nothing is reloaded when SaveModified returns false; otherwise the section row is read again
    // before the node.
    if (!d || !d->SaveModified())
        return;
    CInstructor::getInstance().getSectionInfo(m_section);
    readNodeAgain();
}

void CQuestFormView::readNodeAgain()
{
    CDocQuest* d = doc();
    if (!d)
        return;
    // The current item, the question count and the combo are cleared before the contents, so the
    // load starts from nothing.
    d->currentItem = nullptr;
    d->lastQuestNum = 0;
    if (m_combo)
        m_combo->clear();
    d->DeleteContents();
    m_view->loadQuestion(m_section.id, 0);
    // With no instructor logged in, the combo stays empty whatever was loaded.
    fillCombo(CInstructor::getInstance().loggedIn ? d->lastQuestNum : 0);  // in order, whatever the load added
    if (m_combo && m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
    m_tags.clear();
    std::map<int, std::string> tags;
    const int tagsRead = loadSectionHelpTags(m_section.id, tags);
    // Missing numbers get empty tags through the map's operator[], and the list is then cut to the
    // loaded count. Example: numb_vopr 5, lastQuestNum 3 and tags {2: "x"} give ["", "x", ""].
    for (int i = 1; i <= std::max(m_section.numb_vopr, d->lastQuestNum); ++i)
        m_tags.push_back(tags[i]);
    m_tags.resize(std::size_t(std::max(d->lastQuestNum, 0)));
    // the tags and attributes are saved with the questions: unread, a save would store them as none
    if (!attributesReadAgain() || !nodeRowsRead(tagsRead))
        d->incomplete = true;
    // A fresh read has no renumbering waiting to be stored and no changes.
    m_numbersChanged = false;
    d->SetModifiedFlag(false);
    showCurrentQuestion();
    if (m_tagEdit)
        m_tagEdit->setReadOnly(d->incomplete);
    if (d->incomplete)
        holdOnlyPart();
}

bool CQuestFormView::attributesReadAgain()
{
    m_attrs.clear();
    return nodeRowsRead(loadSectionQuestAttributes(m_section.id, m_attrs));
}

void CQuestFormView::holdOnlyPart()
{
    CDocQuest* d = doc();
    if (!d)
        return;
    // The node stays shown but locked: the tag edit becomes read-only and runFormCommand refuses
    // every editing command.
    d->incomplete = true;
    d->updateAllViewsNow();
    if (m_tagEdit)
        m_tagEdit->setReadOnly(true);
    // said now, not first at a save: what shows is only a part of the node
    if (!m_reviewing)
        langMessageBox(kNotReadWholeText, MB_OK | MB_ICONWARNING);
}

void CQuestFormView::runFormCommand(int id)
{
    if ((!CInstructor::getInstance().loggedIn || m_reviewing) && id != kClose)
        return;  // editing is the instructor's; the review pass runs alone
    // a node not read whole is shown, never edited: its save would drop the rows not read
    static const int kEditing[] = {kAddQuestion, kAddVariant, kAddText, kAddHint, kProperties,
                                   kDelete,      kAttributes, kCopy,    kSaveQst};
    // The commands in kEditing are the ones that would change or copy the node; save, close,
    // review and help still run.
    if (doc() && doc()->incomplete && std::find(std::begin(kEditing), std::end(kEditing), id) != std::end(kEditing))
        return;
    switch (id) {
    case kAddQuestion: addQuestion(); break;
    case kAddVariant: addVariant(); break;
    // addRoleItem takes 1 for a text item and 2 for a hint item.
    case kAddText: addRoleItem(1); break;
    case kAddHint: addRoleItem(2); break;
    case kSave: OnSaveQuestion(); break;
    case kProperties: questionProperties(); break;
    case kDelete: deleteQuestion(); break;
    case kAttributes: editAttributes(); break;
    case kClose: closeQuestionEditor(); break;
    case kSaveQst: saveAsQstFile(); break;
    case kCopy: copyFromSection(); break;
    case kReview: startReviewPass(); break;
    case kHelpTopic: showHelpTopic(); break;
    case kListAll:
    case kListSituations:
    case kListOrdinary: openSectionList(id); break;
    default: break;
    }
}

// Items, tags and rows of questions >= from move up by one.
void CQuestFormView::shiftUp(int from)
{
    // Only items and attribute rows are shifted here; addQuestion inserts the new question's tag
    // itself.
    m_view->renumberFrom(from);
    for (CCriticalComplexityRec& r : m_attrs)
        if (r.quest_num >= from)
            ++r.quest_num;
}

bool CQuestFormView::addItemFor(int questNum)
{
    return m_view->insertItemForQuestion(questNum) >= 0 && doc()->currentItem;
}

void CQuestFormView::addQuestion()
{
    CDocQuest* d = doc();
    if (!d)
        return;
    // Before a new question is added, the current question's body must have an answer key if it
    // has variants.
    if (d->currentItem && d->lastQuestNum != 0) {
        const int q = d->currentItem->questNum;
        d->findFirstItem(q);
        if (d->currentItem && d->currentItem->variantCount > 0 && d->currentItem->answerKey.empty()) {
            messageBox(kNoKeyText, MB_ICONERROR);
            return;
        }
    }
    // The new question goes after the selected one, or becomes number 1 in an empty document.
    // Example: with 5 questions and number 3 selected, a is 4 and the old 4 and 5 become 5 and 6.
    const int a = d->lastQuestNum == 0 ? 1 : currentNumber() + 1;
    if (a <= d->lastQuestNum)
        shiftUp(a);
    // If no item can be added, the shift is undone: shiftUp moved the old a to a + 1, so
    // everything above a moves back down.
    if (!addItemFor(a)) {
        if (a <= d->lastQuestNum) {
            m_view->renumberAfter(a);
            for (CCriticalComplexityRec& r : m_attrs)
                if (r.quest_num > a)
                    --r.quest_num;
        }
        return;
    }
    CQuestClientItem* body = d->currentItem;
    body->variantCount = 0;
    body->answerKey.clear();
    body->noteText.clear();
    body->spareText.clear();
    body->kind = 0;
    body->questNum = a;
    ++d->lastQuestNum;
    // The empty tag is inserted at index a - 1, clamped to the end of the list when the list is
    // shorter.
    m_tags.insert(m_tags.begin() + std::min<std::ptrdiff_t>(a - 1, std::ptrdiff_t(m_tags.size())), std::string());
    CCriticalComplexityRec rec;
    rec.razdel_id = m_section.id;
    rec.quest_num = a;
    // A new question gets one attribute row flagged for every speciality.
    rec.flags = kAttrEverySpeciality;
    m_attrs.push_back(rec);
    m_numbersChanged = true;
    fillCombo(d->lastQuestNum);
    m_combo->setCurrentIndex(a - 1);
    // no server runs anywhere: the kind's own editor opens on the new body
    if (!body->isFlash)
        m_view->doItemVerb(body);
    d->SetModifiedFlag();
    d->updateAllViewsNow();
    showCurrentQuestion();
}

void CQuestFormView::addVariant()
{
    CDocQuest* d = doc();
    if (!d || !d->currentItem || currentNumber() < 1)
        return;
    const int q = d->currentItem->questNum;
    // A question with seven or more counted items gets no further variant.
    if (d->countMarkedItems(q) >= 7) {
        messageBox(kEightVariantsText, MB_ICONERROR);
        return;
    }
    d->findFirstItem(q);
    CQuestClientItem* body = d->currentItem;
    if (!body)
        return;
    // The variant count from before stepItemOrder is restored if no item gets added. The count
    // after it becomes the new variant's number.
    const int before = body->variantCount;
    d->stepItemOrder(q, 1);
    const int v = body->variantCount;
    if (!addItemFor(q)) {
        body->variantCount = before;
        return;
    }
    CQuestClientItem* item = d->currentItem;
    item->kind = 1;
    item->variantCount = v;
    d->layoutQuestion(q, d->marginX, d->stepY);
    if (!item->isFlash) {
        m_view->doItemVerb(item);
        // the question stays where the user sees it: the view moves only to bring the variant in
        m_view->ensureItemVisible(*item);
    }
    d->updateAllViewsNow();
    d->SetModifiedFlag();
}

void CQuestFormView::addRoleItem(int type)
{
    CDocQuest* d = doc();
    if (!d || !d->currentItem || currentNumber() < 1)
        return;
    const int q = d->currentItem->questNum;
    d->findFirstItem(q);
    CQuestClientItem* body = d->currentItem;
    const int before = body ? body->extras : 0;
    // A negative result refuses the role. The message about a second text or hint is shown only
    // when there is a body, since without one the document has already told the user.
    if (d->setItemRole(q, type) < 0) {
        if (body)  // without a body the document has said so
            langMessageBox(type == 1 ? kSecondTextText : kSecondHintText, MB_ICONINFORMATION);
        return;
    }
    if (!addItemFor(q)) {
        // If the item cannot be added, the body's extras go back to their value before
        // setItemRole.
        if (body)
            body->extras = before;
        return;
    }
    CQuestClientItem* item = d->currentItem;
    // Role 1 makes a text item (kind 2) and role 2 a hint item (kind 3).
    item->kind = type == 1 ? 2 : 3;
    item->variantCount = 0;
    d->layoutQuestion(q, d->marginX, d->stepY);
    if (!item->isFlash)
        m_view->doItemVerb(item);
    d->updateAllViewsNow();
    d->SetModifiedFlag();
}

void CQuestFormView::deleteQuestion()
{
    CDocQuest* d = doc();
    // Clearing the suppress flag lets the next update set save from the modified state alone.
    m_suppress = false;
    const int q = currentNumber();
    if (!d || q < 1)
        return;
    // Any nonzero result blocks the delete, connection failures included; those first run the
    // connection check.
    const int used = isSectionUsedByBilets(m_section.id);
    if (used == RC_NO_CONNECTION || used == RC_DB_ERROR)
        checkDbConnection(false);
    if (used != 0) {
        langMessageBox(kUsedByTicketsText, MB_ICONERROR);
        return;
    }
    if (langMessageBox(kDeleteAskText, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The question's attribute rows are dropped and later ones move down by one; its items and tag
    // go the same way below.
    m_attrs.erase(std::remove_if(m_attrs.begin(), m_attrs.end(),
                                 [q](const CCriticalComplexityRec& r) { return r.quest_num == q; }),
                  m_attrs.end());
    for (CCriticalComplexityRec& r : m_attrs)
        if (r.quest_num > q)
            --r.quest_num;
    d->deleteQuestionItems(q);
    if (q <= int(m_tags.size()))
        m_tags.erase(m_tags.begin() + (q - 1));
    for (const auto& item : d->items())
        if (item->questNum > q)
            --item->questNum;
    --d->lastQuestNum;
    m_numbersChanged = true;
    fillCombo(d->lastQuestNum);
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(std::max(q - 2, 0));
    d->currentItem = nullptr;
    showCurrentQuestion();
    d->SetModifiedFlag();
    d->updateAllViewsNow();
}

// The question from takes the number to; those between shift by one. Tags and rows follow.
void CQuestFormView::moveQuestion(int from, int to)
{
    // Example: moving 2 to 5 gives 2 the number 5, and 3, 4 and 5 become 2, 3 and 4. Moving 5 to 2
    // shifts 2, 3 and 4 up by one.
    const auto moved = [from, to](int n) {
        if (n == from)
            return to;
        if (from < to && n > from && n <= to)
            return n - 1;
        if (to < from && n >= to && n < from)
            return n + 1;
        return n;
    };
    for (const auto& item : doc()->items())
        item->questNum = moved(item->questNum);
    for (CCriticalComplexityRec& r : m_attrs)
        r.quest_num = moved(r.quest_num);
    // Tags move only when both numbers lie within the tag list; otherwise the list is left as it
    // was.
    if (from <= int(m_tags.size()) && to <= int(m_tags.size())) {
        const std::string tag = m_tags[std::size_t(from - 1)];
        m_tags.erase(m_tags.begin() + (from - 1));
        m_tags.insert(m_tags.begin() + (to - 1), tag);
    }
}

void CQuestFormView::questionProperties()
{
    CDocQuest* d = doc();
    if (!d || !d->currentItem || currentNumber() < 1)
        return;
    // The item current before the dialog is set back on every path out.
    CQuestClientItem* before = d->currentItem;
    const int old = before->questNum;
    d->findFirstItem(old);
    CQuestClientItem* body = d->currentItem;
    if (!body) {
        d->currentItem = before;
        return;
    }
    CAboutQuest dialog(this);
    dialog.questNumber = QString::number(old);
    dialog.variantCount = QString::number(body->variantCount);
    dialog.key = toQString(body->answerKey);
    if (dialog.DoModal() == IDOK) {
        body->answerKey = fromQString(dialog.key);
        // Accepting the dialog also clears the body's note and spare texts.
        body->noteText.clear();
        body->spareText.clear();
        bool ok = false;
        const int n = dialog.questNumber.trimmed().toInt(&ok);
        // Renumbering is offered only when the entered number differs from the old one or is not a
        // number.
        if (!(ok && n == old) && langMessageBox(kRenumberAskText, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // In a situation section, question 1 is the situation: no question can move to 1, and
            // question 1 cannot move.
            const int low = m_section.situation ? 2 : 1;
            if (!ok || n < low || n > d->lastQuestNum || (m_section.situation && old == 1)) {
                langMessageBox(kRenumberRangeText, MB_ICONINFORMATION);
                // After a refused number, the other changes from the dialog are saved at once.
                OnSaveQuestion();
                d->currentItem = before;
                return;
            }
            moveQuestion(old, n);
            m_numbersChanged = n != old;
            fillCombo(d->lastQuestNum);
            m_combo->setCurrentIndex(n - 1);
        }
        d->SetModifiedFlag();
        enable(kSave, true);
    }
    d->currentItem = before;
    showCurrentQuestion();
}

void CQuestFormView::editAttributes()
{
    CDocQuest* d = doc();
    if (!d || !d->currentItem)
        return;
    // the dialog writes rows by number straight to the database: the numbers must be stored first
    if (m_numbersChanged) {
        if (langMessageBox(kSaveFirstText, MB_YESNO | MB_ICONQUESTION) != IDYES || !OnSaveQuestion())
            return;
    }
    // The dialog gets the section, the current question and the count; the rows are read again
    // afterwards, because the dialog wrote them itself.
    CCriticalComplexityDlg dialog(this);
    dialog.sectionId = m_section.id;
    dialog.questNum = d->currentItem->questNum;
    dialog.questCount = d->lastQuestNum;
    dialog.DoModal();
    if (!attributesReadAgain())
        holdOnlyPart();
}

// Every body needs an answer key, except question 1 of a situation section. The check leaves
// currentItem on the item where it stopped.
bool CQuestFormView::checkQuestionItems()
{
    CDocQuest* d = doc();
    if (!d || d->lastQuestNum == 0)
        return true;
    for (const auto& item : d->items()) {
        d->currentItem = item.get();
        if (item->kind != 0 || !item->answerKey.empty())
            continue;
        if (m_section.situation && item->questNum <= 1)
            continue;
        messageBox(formatLangText(loadLangString(kKeyMissingText), item->questNum), MB_ICONERROR);
        return false;
    }
    return true;
}

namespace {

NodeSaveRunner& installedNodeSaveRunner()
{
    // One runner is shared by every form.
    static NodeSaveRunner runner;
    return runner;
}

}  // namespace

void setNodeSaveRunner(NodeSaveRunner runner)
{
    installedNodeSaveRunner() = std::move(runner);
}

NodeSaveRunner nodeSaveRunner()
{
    // With none installed, the work runs here at once with a default progress object.
    if (installedNodeSaveRunner())
        return installedNodeSaveRunner();
    // none installed: the store runs here, unseen
    return [](QWidget*, std::size_t, const NodeSaveWork& work) { return work({}); };
}

bool CQuestFormView::OnSaveQuestion()
{
    CDocQuest* d = doc();
    if (!d || !checkQuestionItems())
        return false;
    // A node not read whole is never stored, since its save would replace rows it never read.
    if (d->incomplete && d->IsModified()) {
        langMessageBox(kIncompleteText, MB_OK | MB_ICONERROR);
        return false;
    }
    bool saved = true;
    if (d->IsModified()) {
        // Items are put in question order before the store; the item that was current is restored
        // after each attempt.
        d->orderItemsByQuestion();
        int count = m_combo ? m_combo->count() : 0;
        CQuestClientItem* current = d->currentItem;
        // the transaction's own statements (its start and commit) throw when the server is gone:
        // they take the data functions' failed-call path, so the editor keeps its changes
        bool overStored = false;
        // the document notes what it stored; a save rolled back after its part stored nothing
        const int readBefore = d->storedInfoId;
        // Each attempt prepares a plan and then, in one transaction, writes the question count,
        // syncs the section's UUID, stores the items, the attribute rows and the tags. It commits
        // only when every step returns RC_OK. endSave always gets the result.
        const auto store = [&] {
            CDocQuest::SavePlan plan;
            if (!d->prepareSave(plan))
                return int(RC_2);
            // the node's count is the one its stored header gets: the questions this save stores
            count = plan.header.lastQuestNum;
            // the store runs aside behind its progress window, whose Cancel stores nothing
            const int result = nodeSaveRunner()(this, plan.items.size(), [&](const NodeSaveProgress& progress) {
                return guardedChecked([&] {
                    // Of the node's row the editor writes its question count alone: the section
                    // tree may have renamed or moved the node meanwhile. A node deleted meanwhile
                    // stores nothing.
                    CDbTransaction tx;
                    int stored = CInstructor::getInstance().saveQuestionCount(m_section.id, count);
                    std::string text;
                    if (stored == RC_OK)
                        syncSectionUuid(m_section.id, 1, text);
                    if (stored == RC_OK)
                        stored = CDocQuest::storePrepared(plan, m_section.id, overStored, progress);
                    if (stored == RC_OK)
                        stored = replaceSectionQuestAttributes(m_attrs, m_section.id);
                    if (stored == RC_OK)
                        stored = replaceSectionHelpTags(m_section.id, m_tags);
                    if (stored == RC_OK)
                        tx.commit();
                    return stored;
                });
            });
            d->endSave(plan, result);
            return result;
        };
        int rc = store();
        if (rc != RC_OK)
            d->storedInfoId = readBefore;
        d->currentItem = current;
        // Only Yes repeats the store, with overStored set; No and Cancel leave the loop.
        while (rc == CDocQuest::kStoredElsewhere) {
            // Another workstation or window stored the node since this one read it: nothing was
            // written. The user chooses: this window's questions over it, the stored ones read
            // again (this window's changes dropped), or neither (a file may keep them). Yes
            // replaces only the document stored when the box was shown: a save elsewhere while
            // it was open asks again.
            const int answer =
                messageBox(formatLangText(loadLangString(kStoredElsewhereText), toQString(m_section.razdel)),
                           MB_YESNOCANCEL | MB_ICONWARNING);
            if (answer == IDYES) {
                overStored = true;
                rc = store();
                if (rc != RC_OK)
                    d->storedInfoId = readBefore;
                d->currentItem = current;
            } else if (answer == IDNO) {
                readNodeAgain();
                enable(kSave, false);
                return true;
            } else {
                saveAsQstFile();
                d->SetModifiedFlag();  // a file is no store: the edit stays to be saved
                enable(kSave, true);
                return false;
            }
        }
        // After a store, the section row is read again; if that read fails, only the locally known
        // question count is updated.
        if (rc == RC_OK) {
            CRazdelRec stored;
            if (loadSectionById(m_section.id, stored) == RC_OK && stored.id == m_section.id)
                m_section = stored;
            else
                m_section.numb_vopr = count;
            m_numbersChanged = false;
            d->SetModifiedFlag(false);
            if (!attributesReadAgain())
                holdOnlyPart();
        } else {
            d->SetModifiedFlag();  // nothing was stored: the changes stay to be saved
            // a save the user cancelled needs no word
            if (rc != RC_CANCELLED)
                messageBox(rc == RC_NOT_FOUND ? kNodeGoneText : kSaveFailedText, MB_ICONERROR);
            saved = false;
        }
    }
    // The save button stays enabled after a failed save, and is disabled after a good save or when
    // nothing was modified.
    enable(kSave, !saved);
    return saved;
}

bool CQuestFormView::copyQuestionFrom(int sourceId, int n)
{
    CDocQuest* d = doc();
    CQuestHeader header;
    if (!d || sourceId < 1 || n < 1 || selectFileInfo(header, sourceId) != RC_OK)
        return false;
    // The copied question is appended as the new last number: with 6 questions, source question n
    // becomes 7.
    const int m = d->lastQuestNum + 1;
    std::vector<CQuestClientItem*> loaded;
    d->loadItemsFromDb(header.infoId, n, m, &loaded);
    const bool hasBody = std::any_of(loaded.begin(), loaded.end(), [](CQuestClientItem* i) { return i->kind == 0; });
    // Items loaded without a body are deleted again, and the count stays as it was.
    if (!hasBody) {  // the source lacks the question: nothing is added for it
        for (CQuestClientItem* item : loaded)
            d->deleteItem(item);
        return false;
    }
    d->lastQuestNum = m;
    // The new question gets an empty tag and one attribute row for every speciality, as a newly
    // added question does.
    m_tags.resize(std::size_t(m));
    CCriticalComplexityRec rec;
    rec.razdel_id = m_section.id;
    rec.quest_num = m;
    rec.flags = kAttrEverySpeciality;
    m_attrs.push_back(rec);
    m_numbersChanged = true;
    fillCombo(m);
    m_combo->setCurrentIndex(m - 1);
    d->SetModifiedFlag();
    showCurrentQuestion();
    d->updateAllViewsNow();
    return true;
}

void CQuestFormView::copyFromSection()
{
    CQuestFromSectionSlctDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    copyQuestionsFrom(int(dialog.sourceSectionId), dialog.firstQuestion, dialog.lastQuestion);
}

void CQuestFormView::copyQuestionsFrom(int sourceId, int first, int last)
{
    CRazdelRec source;
    const int rc = loadSectionById(sourceId, source);
    // Connection failures go to the connection check with no further message.
    if (rc == RC_NO_CONNECTION || rc == RC_DB_ERROR) {
        checkDbConnection(false);
        return;
    }
    // nothing to copy is said, not passed over: the code names no section, or the numbers no question
    if (rc != RC_OK || source.id != sourceId) {
        messageBox(formatLangText(loadLangString(kNoSourceSectionText), sourceId), MB_ICONWARNING);
        return;
    }
    const int given = last;
    // The last number is clamped to the source's count. With 10 source questions, 8..15 copies
    // 8..10, while 12..15 is refused with 15 shown as given.
    last = std::min(last, source.numb_vopr);
    if (first < 1 || first > last) {
        messageBox(formatLangText(loadLangString(kNoSourceQuestionsText), toQString(source.razdel), source.numb_vopr,
                                  first, given),
                   MB_ICONWARNING);
        return;
    }
    QStringList skipped;
    // Each number that copies nothing is listed in one warning at the end.
    for (int n = first; n <= last; ++n)
        if (!copyQuestionFrom(sourceId, n))
            skipped << QString::number(n);
    if (!skipped.isEmpty())
        messageBox(formatLangText(loadLangString(kMissingQuestionsText), skipped.join(QStringLiteral(", "))),
                   MB_ICONWARNING);
}

void CQuestFormView::saveAsQstFile()
{
    CDocQuest* d = doc();
    if (!d)
        return;
    CVEZFileDlg dialog(false, QString(), QString(), OFN_OVERWRITEPROMPT, loadLangString(kFileFilterText), this);
    dialog.setTitle(kQstSaveTitleText);
    if (dialog.DoModal() == IDOK) {
        // The name is given a ".qst" ending first (see qstFileName), and that path is both written
        // and named in the error.
        const std::string path = qstFileName(dialog.GetPathName().toStdString());
        if (!d->saveQstFile(std::filesystem::path(path)))
            messageBox(formatLangText(loadLangString(kFileWriteText), QString::fromStdString(path)), MB_ICONERROR);
    }
    showCurrentQuestion();
}

int& CQuestFormView::reviewInterval()
{
    // The delay in milliseconds between nodes of a review pass; it is static and returned by
    // reference, so it can be changed for every form.
    static int interval = 500;
    return interval;
}

void CQuestFormView::startReviewPass()
{
    CDocQuest* d = doc();
    if (!d || m_reviewing)
        return;
    d->updateAllViewsNow();
    // A modified document goes through SaveModified first; a false result stops the pass before
    // the question is asked.
    if (d->IsModified() && !d->SaveModified())
        return;
    if (langMessageBox(kReviewAskText, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::vector<CRazdelRec> nodes;
    loadSectionList(1, nodes);
    m_reviewed.clear();
    // Setting m_reviewing before OnUpdate turns the editing buttons off for the whole pass.
    m_reviewing = true;
    OnUpdate();
    reviewNext(std::move(nodes), 0);
}

// One node per timer tick; the window's own node comes back at the end, so a later save writes it
// and not the last node shown.
void CQuestFormView::reviewNext(std::vector<CRazdelRec> nodes, std::size_t next)
{
    // Each tick owns the remaining node list and schedules the next tick, so only one timer is
    // pending at a time. With the form as context, no tick runs after the form is gone.
    QTimer::singleShot(reviewInterval(), this, [this, nodes = std::move(nodes), next]() mutable {
        CDocQuest* d = doc();
        if (!d)
            return;
        // After the last node the pass ends, and the window's own node is read back through
        // reloadQuestionList.
        if (next >= nodes.size()) {
            m_reviewing = false;
            d->SetModifiedFlag(false);
            reloadQuestionList();
            OnUpdate();
            return;
        }
        const CRazdelRec& node = nodes[next];
        m_reviewed.push_back(node.id);
        if (m_combo)
            m_combo->clear();
        d->DeleteContents();
        m_view->loadQuestion(node.id, 0);
        fillCombo(d->lastQuestNum);
        if (m_combo && m_combo->count() > 0)
            m_combo->setCurrentIndex(0);
        // Each node shown counts as unmodified, so nothing from the pass is offered for saving.
        d->SetModifiedFlag(false);
        showCurrentQuestion();
        reviewNext(std::move(nodes), next + 1);
    });
}

void CQuestFormView::openSectionList(int command)
{
    CDocQuest* d = doc();
    if (!d)
        return;
    // nothing is ever open in a server's own window, so only the leave check remains
    if (d->currentItem) {
        d->findFirstItem(d->currentItem->questNum);
        if (d->lastQuestNum > 0 && d->currentItem && d->currentItem->variantCount > 0 &&
            d->currentItem->answerKey.empty()) {
            messageBox(kNoKeyText, MB_ICONERROR);
            return;
        }
    }
    if (d->IsModified()) {
        // Yes must save successfully, No drops the changes, and Cancel stays.
        const int answer = langMessageBox(kModifiedAskText, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES) {
            if (!OnSaveQuestion())
                return;
        } else if (answer == IDNO) {
            d->SetModifiedFlag(false);
        } else {
            return;
        }
    }
    if (command == kListAll)
        d->SetModifiedFlag(false);
    // List all opens mode 1, situations mode 2 and ordinary sections mode 3.
    const int mode = command == kListAll ? 1 : command == kListSituations ? 2 : 3;
    CRazdelList list(mode, true, nullptr);
    list.DoModal();
}

void CQuestFormView::showHelpTopic()
{
    // The help topic is looked up by section, question number and the tag edit's text.
    const std::string text = m_tagEdit ? fromQString(m_tagEdit->text()) : std::string();
    CStudyBook book(studyBookFile());
    book.showTopic(m_section.id, currentNumber(), text);
}

void CQuestFormView::showHelpFile()
{
    const std::filesystem::path file = appGlobals().helpFile;
    // A relative help file name is taken from the program folder.
    CStudyBook book(file.is_absolute() ? file : std::filesystem::path(getExeFolder()) / file);
    book.showTopic(0, 0, std::string());
}

// ---- commands routed from the main window ------------------------------------------------------

bool editCommandEnabled(int id, const EditFocus& f)
{
    // Copy needs only a selection and select all is always on. Cut, paste and undo also need a
    // writable edit and an instructor who is logged in and not reviewing.
    switch (id) {
    case kEditCopy: return f.edit && f.selection;
    case kEditCut: return f.edit && f.selection && !f.readOnly && f.loggedIn;
    case kEditPaste: return f.edit && !f.readOnly && f.clipboardText && f.loggedIn;
    case kEditSelectAll: return true;
    case kEditUndo: return f.loggedIn && !f.readOnly;
    default: return false;
    }
}

// The single-line edit of the editor's window that has the focus; null when none has it.
static QLineEdit* focusedEdit(const QWidget* within)
{
    // Only a single-line edit inside the same top-level window counts, so a focused edit in
    // another window is never acted on.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    const QWidget* top = within ? within->window() : nullptr;
    return edit && top && top->isAncestorOf(edit) ? edit : nullptr;
}

EditFocus CQuestFormView::editFocus() const
{
    EditFocus f;
    f.loggedIn = CInstructor::getInstance().loggedIn && !m_reviewing;
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    if (QLineEdit* edit = focusedEdit(frame)) {
        f.edit = true;
        f.selection = edit->hasSelectedText();
        f.readOnly = edit->isReadOnly();
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Paste needs text on the clipboard; any other clipboard data keeps it off.
    f.clipboardText = data && data->hasText();
    return f;
}

// Returns false for ids the form does not own, so the frame can handle them. The form's own
// buttons report their widget's state, and never for a reviewer or a user not logged in.
bool CQuestFormView::commandState(int id, bool& enabled) const
{
    const bool instructor = CInstructor::getInstance().loggedIn && !m_reviewing;
    switch (id) {
    case kAddQuestion:
    case kAddVariant:
    case kAddText:
    case kAddHint:
    case kSave:
    case kProperties:
    case kDelete:
    case kAttributes:
    case kSaveQst:
    case kCopy:
    case kReview:
    case kHelpTopic: {
        const QWidget* button = control(id);
        enabled = instructor && button && button->isEnabled();
        return true;
    }
    case kListAll:
    case kListSituations:
    case kListOrdinary: enabled = instructor; return true;
    case kHelpFile:
    case kClose: enabled = true; return true;
    case kEditCopy:
    case kEditCut:
    case kEditPaste:
    case kEditSelectAll:
    case kEditUndo: enabled = editCommandEnabled(id, editFocus()); return true;
    default: return false;
    }
}

bool CQuestFormView::onCommand(int id)
{
    bool enabled = false;
    // A disabled or unknown command is reported as not handled.
    if (!commandState(id, enabled) || !enabled)
        return false;
    QLineEdit* edit = focusedEdit(parentWidget() ? parentWidget() : this);
    switch (id) {
    case kHelpFile: showHelpFile(); break;
    case kEditCopy:
        if (edit)
            edit->copy();
        break;
    case kEditCut:
        if (edit)
            edit->cut();
        break;
    case kEditPaste:
        if (edit)
            edit->paste();
        break;
    case kEditSelectAll:
        if (edit)
            edit->selectAll();
        break;
    case kEditUndo:
        if (edit)
            edit->undo();
        break;
    // Any other form command goes through runFormCommand and its checks.
    default: runFormCommand(id); break;
    }
    return true;
}

int CQuestFormView::runInsertClassDialog()
{
    CDocQuest* d = doc();
    if (!d)
        return IDCANCEL;
    CEditorDlg dialog(*d, this);
    const int result = dialog.DoModal();
    // The document reads its insert class again whatever the dialog's result.
    d->readInsertObjectClsid();
    return result;
}

void CQuestFormView::replaceQuestionBody()
{
    CDocQuest* d = doc();
    if (!d || !d->currentItem)
        return;
    if (langMessageBox(kReplaceBodyText, MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // The fields are copied first, because the reference names the item about to be removed.
    const CQuestClientItem& current = *d->currentItem;
    struct {
        int questNum, variantCount, extras;
        std::string answerKey, noteText, spareText;
    } old{current.questNum, current.variantCount, current.extras, current.answerKey, current.noteText, current.spareText};
    d->removeItem(d->currentItem);
    d->currentItem = nullptr;
    m_view->insertItemAtTop();
    // If insertItemAtTop leaves no current item, the old roles are lost, but the document is still
    // marked modified.
    if (CQuestClientItem* item = d->currentItem) {
        item->kind = 0;
        item->questNum = old.questNum;
        item->variantCount = old.variantCount;
        item->answerKey = old.answerKey;
        item->noteText = old.noteText;
        item->spareText = old.spareText;
        item->extras = old.extras;
    }
    d->SetModifiedFlag();
    d->updateAllViewsNow();
}

bool CQuestFormView::closeQuestionEditor()
{
    CDocQuest* d = doc();
    if (d && !d->SaveModified())
        return false;
    // Walks up the parents to the enclosing CQuestFrame. The modified flag is cleared first, so
    // the frame's closeEvent does not ask a second time.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CQuestFrame*>(w)) {
            d->SetModifiedFlag(false);  // asked already
            frame->close();
            break;
        }
    // The main window is told even when no frame was found.
    if (CMainFrame* main = CMainFrame::instance())
        main->onQuestionEditorClosed();
    return true;
}

// ---- the frame -----------------------------------------------------------------------------------

CQuestFrame::CQuestFrame(QWidget* parent)
    : CQuestPaneFrame(CPaneRegistry::kQuestionEditing, Qt::Horizontal, kFormWidth, parent)
{
    // The form is built on the frame's view; OnInitialUpdate runs before the title is set, because
    // it fills the document's title from the section.
    m_form = new CQuestFormView(view());
    installForm(m_form);
    CMainFrame::markToolBarHider(this);
    if (CMainFrame* main = CMainFrame::instance())
        main->showToolBar(false);
    m_form->OnInitialUpdate();
    setWindowTitle(toQString(document()->title));
    m_form->OnUpdate();
}

CQuestFrame::~CQuestFrame()
{
    releasePanes();
    if (CMainFrame* main = CMainFrame::instance()) {
        // an editor that replaced this one, or a ticket editor still open, keeps the tool bar hidden
        main->updateToolBar(this);
        main->updateCommands();
    }
}

void CQuestFrame::closeEvent(QCloseEvent* event)
{
    CDocQuest* doc = document();
    // The close is ignored when the user refuses to let the changes go through SaveModified.
    if (doc->IsModified() && !doc->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

bool CQuestFrame::commandState(int id, bool& enabled)
{
    CViewQuest* v = view();
    const QWidget* focus = QApplication::focusWidget();
    // The focused view takes any command it enables. Otherwise the form, and then the frame
    // itself, report on it.
    if (v && focus && (focus == v || v->isAncestorOf(focus)) && v->commandEnabled(id)) {
        enabled = true;
        return true;
    }
    if (m_form->commandState(id, enabled))
        return true;
    switch (id) {
    case kBackground:
    case kInsertClass:
    // Background, insert class and layout are for a logged-in instructor outside a review pass.
    case kDocumentLayout: enabled = CInstructor::getInstance().loggedIn && !m_form->reviewing(); return true;
    case kPrintAll:
    case kHelpFile:
    case kClose: enabled = true; return true;
    default: return false;
    }
}

bool CQuestFrame::onCommand(int id)
{
    CViewQuest* v = view();
    const QWidget* focus = QApplication::focusWidget();
    if (v && focus && (focus == v || v->isAncestorOf(focus)) && v->commandEnabled(id))
        return v->onCommand(id);
    bool enabled = false;
    // A command the form owns is never handled by the frame, even when the form has it disabled.
    if (m_form->commandState(id, enabled))
        return enabled && m_form->onCommand(id);
    if (!commandState(id, enabled) || !enabled)
        return false;
    switch (id) {
    case kBackground: v->chooseBackground(); break;
    case kInsertClass: m_form->runInsertClassDialog(); break;
    case kPrintAll: v->printAllQuestions(); break;
    case kDocumentLayout: {
        CRazdSettingsDlg dialog(v, this);
        dialog.DoModal();
        break;
    }
    case kHelpFile: m_form->showHelpFile(); break;
    case kClose: m_form->closeQuestionEditor(); break;
    default: return false;
    }
    return true;
}

int CQuestFrame::menuResource() const
{
    const CDocTemplate* kind = getDocTemplate(doctemplate::QuestionEditor);
    // Returns 0 when the question editor's document template is not registered.
    return kind ? kind->resourceId() : 0;
}

CQuestFrame* CQuestFrame::open()
{
    return openInMainWindow<CQuestFrame>();
}
