/*
 * Implements the three property dialogs and the string-only answer-key helpers they use.
 * filterAnswerKey strips what typing may not add, and isAnswerKeyValid judges a whole key. The 155
 * dialog filters each user edit of the key against a remembered copy of the key, its caret and its
 * selection, and puts that copy back when it refuses an edit; its OK checks the whole key. The 389
 * dialog range-checks three numbers on OK. The 396 dialog keeps its choices in a process-wide
 * memory that a speciality choice reloads from storage and apply writes back per question.
 */
#include "bank/QuestPropDlgs.h"

#include "data/ResultCode.h"
#include "data/Speciality.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/TextEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <set>

namespace {

constexpr int kQuestNumber = 1003;
constexpr int kVariantCount = 1004;
constexpr int kKey = 1005;
constexpr int kWithoutCheck = 1015;
constexpr int kBadKeyText = 140;
constexpr int kNoRightVariantText = 142;
constexpr int kNotAVariantText = 3167;
constexpr int kNoVariantsText = 3168;

constexpr int kSource = 1255;
constexpr int kFirst = 1256;
constexpr int kLast = 1257;
constexpr int kRangeText = 921;  // the framework's range message

constexpr int kCombo = 1011;
constexpr int kAllQuestions = 1006;
constexpr int kAllSpecialities = 1009;
constexpr int kApply = 1241;
constexpr int kComplexity[] = {1031, 1020, 1021};
constexpr int kCritical[] = {1169, 1022};
constexpr int kStoreFailedText = 2302;

// Reads the decimal digits starting at at and stops at the first non-digit; the value is capped at
// 1000000 so a long run cannot overflow. For example "12+3" read from 0 gives 12, and a start on a
// non-digit or past the end gives 0.
int leadingNumber(const std::string& text, std::size_t at)
{
    long n = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        n = std::min(n * 10 + (text[at] - '0'), 1000000L);
    return int(n);
}

}  // namespace

// Each character other than the separator reads the digit run starting at it. For "1+3" with 3
// variants, 1 and 3 are each checked against the count and against the numbers already seen, so
// "2+2" fails on the repeat.
bool isAnswerKeyValid(const std::string& key, int variantCount)
{
    const bool hasPlus = key.find('+') != std::string::npos;
    const bool hasComma = key.find(',') != std::string::npos;
    if (hasPlus && hasComma)
        return false;
    // A key with neither sign takes ',' as its separator, and a key with both has already failed.
    const char separator = hasPlus ? '+' : ',';
    std::set<int> seen;
    char previous = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (c == separator) {
            // Two separators in a row fail, as in "1++2"; a separator at the start or the end
            // passes.
            if (previous == separator)
                return false;
        } else {
            const int n = leadingNumber(key, i);
            if (n > variantCount || !seen.insert(n).second)
                return false;
        }
        previous = c;
    }
    return true;
}

// Works character by character, so only single digits survive, at most 1..9, and '0' always goes.
// For example "1a+4" with 3 variants gives "1+" with removed 2.
std::string filterAnswerKey(const std::string& key, int variantCount, int& removed)
{
    std::string out;
    removed = 0;
    for (char c : key) {
        const bool digit = c >= '1' && c <= '9' && c - '0' <= variantCount;
        if (c == '+' || c == ',' || digit)
            out += c;
        else
            ++removed;
    }
    return out;
}

// ---- 155 ----------------------------------------------------------------------------------------

CAboutQuest::CAboutQuest(QWidget* parent) : CDialogBase(155, parent) {}

// Fills the fields from the public strings and records the key as shown, so the first edit has a
// state to return to. Filtering hangs on textEdited, which Qt sends only for user edits and not
// for the setText calls the filter makes itself.
bool CAboutQuest::OnInitDialog()
{
    if (auto* e = control<QLineEdit>(kQuestNumber))
        e->setText(questNumber);
    if (auto* e = control<QLineEdit>(kVariantCount))
        e->setText(variantCount);
    if (auto* e = control<QLineEdit>(kKey)) {
        e->setText(key);
        noteKeyShown();
        connect(e, &QLineEdit::textEdited, this, [this] { filterKey(); });
        // where the caret and the selection were before an edit, for a refused edit to go back to
        connect(e, &QLineEdit::cursorPositionChanged, this, [this] { noteKeyPlace(); });
        connect(e, &QLineEdit::selectionChanged, this, [this] { noteKeyPlace(); });
        e->setFocus();
    }
    if (auto* b = control<QAbstractButton>(kWithoutCheck))
        connect(b, &QAbstractButton::clicked, this, [this] {
            // This button takes the fields as typed and closes with OK without passing through
            // OnOK's key checks.
            readFields();
            done(IDOK);
        });
    return true;
}

// Copies each field into its public string; a missing control leaves its string as it was.
void CAboutQuest::readFields()
{
    if (auto* e = control<QLineEdit>(kQuestNumber))
        questNumber = e->text();
    if (auto* e = control<QLineEdit>(kVariantCount))
        variantCount = e->text();
    if (auto* e = control<QLineEdit>(kKey))
        key = e->text();
}

// Records the current text as the accepted key first, then its caret and selection, since
// noteKeyPlace records only while the text equals this copy.
void CAboutQuest::noteKeyShown()
{
    auto* e = control<QLineEdit>(kKey);
    if (!e)
        return;
    m_keyShown = e->text();
    noteKeyPlace();
}

void CAboutQuest::noteKeyPlace()
{
    auto* e = control<QLineEdit>(kKey);
    // a move inside an edit comes with the edited text: the place before the edit stays
    if (!e || e->text() != m_keyShown)
        return;
    m_keyCursor = e->cursorPosition();
    // A start of -1 with length 0 means no selection, which restoreKeyShown reads as "put back the
    // caret".
    m_keySelectionStart = e->hasSelectedText() ? e->selectionStart() : -1;
    m_keySelectionLength = e->hasSelectedText() ? int(e->selectedText().size()) : 0;
}

void CAboutQuest::restoreKeyShown()
{
    auto* e = control<QLineEdit>(kKey);
    if (!e)
        return;
    // The place is copied before setText because setText moves the caret. Any cursor signal it
    // sends reaches noteKeyPlace with the text again equal to m_keyShown, which would overwrite
    // the saved place.
    const int cursor = m_keyCursor;
    const int start = m_keySelectionStart;
    const int length = m_keySelectionLength;
    e->setText(m_keyShown);
    if (start >= 0 && length > 0)
        e->setSelection(start, length);
    else
        e->setCursorPosition(cursor);
    key = m_keyShown;
}

void CAboutQuest::filterKey()
{
    readFields();
    auto* e = control<QLineEdit>(kKey);
    int removed = 0;
    const std::string typed = fromQString(key);
    // The variant count is the leading number of its field: "4" gives 4, and an empty field gives
    // 0, so then every digit typed is removed.
    const int count = leadingNumber(fromQString(variantCount), 0);
    const std::string kept = filterAnswerKey(typed, count, removed);
    if (!e)
        return;
    if (removed == 0) {
        noteKeyShown();
        return;
    }
    // a number that names no variant is said, and the key stays as it was (typed over a selected
    // key, dropping the number would have emptied it); other characters simply go, unless nothing
    // of the edit is left: then too the key stays as it was
    const bool numberRefused = std::any_of(typed.begin(), typed.end(), [count](char c) {
        return c >= '0' && c <= '9' && (c == '0' || c - '0' > count);
    });
    // Estimates how many characters the edit added: the typed length, minus the old length, plus
    // the selection it replaced. For old "1+2" with "2" selected, typing "x3" gives "1+x3" and 4 -
    // 3 + 1 = 2. With 3 variants only the x is removed, 1 < 2, so the key becomes "1+3".
    const int inserted = int(typed.size()) - int(m_keyShown.size()) + m_keySelectionLength;
    if (numberRefused || removed >= inserted) {
        restoreKeyShown();
    } else {
        // The caret moves back by the number removed and is kept between 0 and the new length.
        const int caret = std::max(0, e->cursorPosition() - removed);
        key = toQString(kept);
        e->setText(key);
        e->setCursorPosition(std::min(caret, int(key.size())));
        noteKeyShown();
    }
    // The warning comes after the key has been set back, so the field already shows the accepted
    // key behind the box.
    if (numberRefused)
        messageBox(count > 0 ? formatLangText(loadLangString(kNotAVariantText), count) : loadLangString(kNoVariantsText),
                   MB_ICONWARNING);
}

void CAboutQuest::OnOK()
{
    readFields();
    const std::string typed = fromQString(key);
    const int count = leadingNumber(fromQString(variantCount), 0);
    auto* e = control<QLineEdit>(kKey);
    // a question with variants and no right one among them is refused here, not at its save
    const bool noNumber = std::none_of(typed.begin(), typed.end(), [](char c) { return c >= '1' && c <= '9'; });
    // Catches keys such as "", "+" or "0" when the count is positive: they pass isAnswerKeyValid
    // but name no variant. With a count of 0, an empty key reaches done.
    if (count > 0 && noNumber && isAnswerKeyValid(typed, count)) {
        messageBox(e ? namedFieldText(*e, loadLangString(kNoRightVariantText)) : loadLangString(kNoRightVariantText), MB_ICONWARNING);
        if (e)
            e->setFocus();
        return;
    }
    // Any other invalid key, such as "1,1" or "1+2,3", gets the general message and the dialog
    // stays open without moving focus.
    if (!isAnswerKeyValid(typed, count)) {
        messageBox(kBadKeyText, MB_ICONWARNING);
        return;
    }
    done(IDOK);
}

// ---- 389 ----------------------------------------------------------------------------------------

CQuestFromSectionSlctDlg::CQuestFromSectionSlctDlg(QWidget* parent) : CDialogBase(389, parent) {}

bool CQuestFromSectionSlctDlg::OnInitDialog()
{
    if (auto* e = control<QLineEdit>(kSource))
        e->setText(QString::number(sourceSectionId));
    if (auto* e = control<QLineEdit>(kFirst))
        e->setText(QString::number(firstQuestion));
    if (auto* e = control<QLineEdit>(kLast))
        e->setText(QString::number(lastQuestion));
    return true;
}

void CQuestFromSectionSlctDlg::OnOK()
{
    struct Field {
        int id;
        long low, high;
        long value;
    };
    // The source accepts the whole 32-bit int range and the question numbers 0..255. The members
    // change only after all three fields pass, so a refused OK leaves them as they were.
    Field fields[] = {{kSource, -2147483647L - 1, 2147483647L, 0}, {kFirst, 0, 255, 0}, {kLast, 0, 255, 0}};
    for (Field& f : fields) {
        auto* e = control<QLineEdit>(f.id);
        bool ok = false;
        f.value = e ? e->text().trimmed().toLong(&ok) : 0;
        // The first field that fails shows the framework's range text with %1% and %2% replaced by
        // its bounds, then focuses and selects that field; a text that is not a number fails the
        // same way.
        if (!ok || f.value < f.low || f.value > f.high) {
            messageBox(loadLangString(kRangeText)
                           .replace(QStringLiteral("%1%"), QString::number(f.low))
                           .replace(QStringLiteral("%2%"), QString::number(f.high)),
                       MB_ICONWARNING);
            if (e) {
                e->setFocus();
                e->selectAll();
            }
            return;
        }
    }
    sourceSectionId = fields[0].value;
    firstQuestion = int(fields[1].value);
    lastQuestion = int(fields[2].value);
    done(IDOK);
}

// ---- 396 ----------------------------------------------------------------------------------------

CriticalComplexityMemory& criticalComplexityMemory()
{
    // One memory for the process, made on first use, so the choices survive closing and reopening
    // the dialog.
    static CriticalComplexityMemory memory;
    return memory;
}

CCriticalComplexityDlg::CCriticalComplexityDlg(QWidget* parent) : CDialogBase(396, parent) {}

QComboBox* CCriticalComplexityDlg::combo() const
{
    return control<QComboBox>(kCombo);
}

bool CCriticalComplexityDlg::OnInitDialog()
{
    CriticalComplexityMemory& m = criticalComplexityMemory();
    m_specialities.clear();
    loadAllSpecialities(m_specialities);
    // The name defaults before the code is looked up, also when it names no speciality any more.
    const bool known = findSpecByName(m_specialities.begin(), m_specialities.end(), m.specialityName) !=
                       m_specialities.end();
    if (!known)
        m.specialityName = m_specialities.empty() ? std::string() : m_specialities.front().speciality;
    // The combo's rows follow m_specialities one to one, so a row index is an index into that
    // list, which the activated handler relies on.
    if (QComboBox* c = combo()) {
        c->clear();
        for (const CSpecRec& s : m_specialities)
            c->addItem(toQString(s.speciality));
    }
    // Loads this question's stored attributes for the remembered name and shows every control from
    // the memory.
    selectSpeciality(m.specialityName);
    if (QComboBox* c = combo())
        connect(c, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < int(m_specialities.size()))
                selectSpeciality(m_specialities[std::size_t(index)].speciality);
        });
    for (int id : {kAllQuestions, kAllSpecialities, kComplexity[0], kComplexity[1], kComplexity[2], kCritical[0],
                   kCritical[1]})
        if (auto* b = control<QAbstractButton>(id))
            connect(b, &QAbstractButton::clicked, this, [this] {
                readControls();
                if (QComboBox* c = combo())
                    c->setEnabled(!criticalComplexityMemory().allSpecialities);
            });
    if (auto* b = control<QAbstractButton>(kApply))
        connect(b, &QAbstractButton::clicked, this, [this] { apply(); });
    return true;
}

void CCriticalComplexityDlg::selectSpeciality(const std::string& name)
{
    CriticalComplexityMemory& m = criticalComplexityMemory();
    m.specialityName = name;
    m_code = 0;
    // m_code stays 0 when the name has no code; then, or when the load fails, both choices fall
    // back to index 0.
    findSpecialityKodByName(name, m_code);
    CCriticalComplexityRec rec;
    rec.razdel_id = sectionId;
    rec.quest_num = questNum;
    rec.spec_id = std::int32_t(m_code);
    if (m_code == 0 || loadQuestAttributes(rec) != RC_OK) {
        m.complexityIndex = 0;
        m.criticalIndex = 0;
    } else {
        // Stored complexity 1..3 maps to index 0..2. The clamp keeps the index a valid subscript
        // of kComplexity, so a stored 5 picks index 2.
        m.complexityIndex = std::clamp(rec.complexity - 1, 0, 2);
        m.criticalIndex = rec.is_critical ? 1 : 0;
    }
    if (QComboBox* c = combo()) {
        const auto it = findSpecByName(m_specialities.begin(), m_specialities.end(), name);
        // A name with no combo row sets index -1, which leaves the combo with nothing selected.
        c->setCurrentIndex(it == m_specialities.end() ? -1 : int(it - m_specialities.begin()));
    }
    showControls();
}

void CCriticalComplexityDlg::showControls()
{
    const CriticalComplexityMemory& m = criticalComplexityMemory();
    if (auto* b = control<QCheckBox>(kAllQuestions))
        b->setChecked(m.allQuestions);
    if (auto* b = control<QCheckBox>(kAllSpecialities))
        b->setChecked(m.allSpecialities);
    // The indexes index the id arrays directly; selectSpeciality and readControls keep them in
    // 0..2 and 0..1.
    if (auto* b = control<QRadioButton>(kComplexity[m.complexityIndex]))
        b->setChecked(true);
    if (auto* b = control<QRadioButton>(kCritical[m.criticalIndex]))
        b->setChecked(true);
    if (QComboBox* c = combo())
        c->setEnabled(!m.allSpecialities);
}

void CCriticalComplexityDlg::readControls()
{
    CriticalComplexityMemory& m = criticalComplexityMemory();
    if (auto* b = control<QCheckBox>(kAllQuestions))
        m.allQuestions = b->isChecked();
    if (auto* b = control<QCheckBox>(kAllSpecialities))
        m.allSpecialities = b->isChecked();
    // Only a checked radio moves an index, so with none checked the previous choice stays.
    for (int i = 0; i < 3; ++i)
        if (auto* b = control<QRadioButton>(kComplexity[i]); b && b->isChecked())
            m.complexityIndex = i;
    for (int i = 0; i < 2; ++i)
        if (auto* b = control<QRadioButton>(kCritical[i]); b && b->isChecked())
            m.criticalIndex = i;
}

bool CCriticalComplexityDlg::apply()
{
    readControls();
    const CriticalComplexityMemory& m = criticalComplexityMemory();
    if (m_code == 0)  // no speciality: nothing to store for
        return true;
    CCriticalComplexityRec rec;
    rec.razdel_id = sectionId;
    rec.spec_id = std::int32_t(m_code);
    rec.complexity = m.complexityIndex + 1;
    rec.is_critical = m.criticalIndex;
    // Choosing all specialities adds the every-speciality flag to the two attribute flags.
    rec.flags = m.allSpecialities ? (kAttrComplexity | kAttrCritical | kAttrEverySpeciality)
                                  : (kAttrComplexity | kAttrCritical);
    int result = RC_OK;
    // All questions writes the same record for numbers 1..questCount, otherwise only questNum;
    // questCount 3 writes questions 1, 2 and 3, and questCount 0 writes nothing and succeeds.
    const int first = m.allQuestions ? 1 : questNum;
    const int last = m.allQuestions ? questCount : questNum;
    for (int q = first; q <= last; ++q) {
        rec.quest_num = q;
        const int rc = saveQuestAttributes(rec);
        // Every save is attempted even after a failure; result keeps the first failing code, and
        // any failure shows a single box.
        if (result == RC_OK)
            result = rc;
    }
    if (result != RC_OK) {
        messageBox(kStoreFailedText, MB_ICONWARNING);
        return false;
    }
    return true;
}

void CCriticalComplexityDlg::OnOK()
{
    // Closes only when every store succeeded; after a failure the dialog stays open behind the box
    // already shown.
    if (apply())
        done(IDOK);
}
