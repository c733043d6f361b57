/*
 * A modal settings sheet whose tabbed pages are loaded from dialog resources: automatic-mark
 * bounds, sign-in options, the attestation feedback mode, the instructor password, and
 * control-test and attestation-limit options. Each page runs onInitialise only when it is first
 * shown. It marks itself modified from its own controls' signals, and it validates and then writes
 * through the settings store. The sheet's applyAll first validates every shown, modified page,
 * refusing before anything is written. It then brings forward a page with a pending password
 * change, and finally applies the modified pages while unmodified ones get keepAsStored. OK
 * applies and closes; Apply applies and disables itself until the next change; Cancel and Escape
 * close without writing.
 */
#include "shell/VEZPropertySheet.h"

#include "data/DataCall.h"
#include "data/DbConnection.h"
#include "data/Rating.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/SettingsStore.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"
#include "shell/MainFrame.h"
#include "shell/TextEntry.h"
#include "shell/VEZAdmin.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <mysql++.h>

#include <algorithm>
#include <charconv>

namespace {

constexpr int kTextTitle = 3211;  // the menu command's name: the object properties sheet has 492
constexpr int kTextCancel = 562;
constexpr int kTextOk = 563;
constexpr int kTextApply = 572;
constexpr int kTextRange = 921;
constexpr int kTextPasswordRefused = 344;
constexpr int kTextPasswordForeign = 3001;
constexpr int kTextPasswordChanged = 345;
constexpr int kTextOldPasswordWrong = 3209;
constexpr int kTextConfirmationDiffers = 3210;

// The typed text in Windows-1251; false when it holds a character 1251 lacks.
bool toPasswordBytes(const QString& text, std::string& bytes)
{
    // The bytes are converted back, and the result must equal the typed text; a character the
    // conversion could not hold comes back different.
    bytes = fromQString(text);
    return toQString(bytes) == text;
}

bool checked(const CSettingsPage& page, int id)
{
    auto* box = page.control<QAbstractButton>(id);
    return box && box->isChecked();
}

void setChecked(const CSettingsPage& page, int id, bool on)
{
    if (auto* box = page.control<QAbstractButton>(id))
        box->setChecked(on);
}

// A whole decimal number, nothing else.
bool parseInt(const QString& text, int& out)
{
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return false;
    // The parse must consume the whole trimmed text. "12" passes; "12a", "+5" and an out-of-range
    // value fail, since from_chars reports a leftover character or an error.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// ---- the page base ----------------------------------------------------------------------------

CSettingsPage::CSettingsPage(int templateId, QWidget* parent) : QWidget(parent), m_templateId(templateId)
{
    // Without a template, or when loading fails, the page stays empty and every control lookup
    // gives null, which each page checks before use.
    if (const auto ui = resourceSearch().data(ResourceKind::Dialog, templateId))
        m_loaded = loadLayoutInto(*this, *ui);
}

QWidget* CSettingsPage::control(int id) const
{
    return findControl(*this, id);
}

void CSettingsPage::initialise()
{
    // A page is initialised once, so switching back to its tab keeps the values being edited.
    if (m_initialised)
        return;
    m_initialised = true;
    onInitialise();
}

void CSettingsPage::setModified(bool modified)
{
    m_modified = modified;
    // The signal goes out on every call, including false; the sheet reacts only to true.
    emit modifiedChanged(modified);
}

bool CSettingsPage::rangeRefused(QWidget* control, int low, int high)
{
    // Always false, so a validate can return this call's result as its refusal.
    messageBox(formatLangText(loadLangString(kTextRange), low, high), MB_OK | MB_ICONWARNING);
    if (control)
        control->setFocus();
    return false;
}

// ---- 391: automatic mark ----------------------------------------------------------------------

namespace {
// Index i is the slider, and the text mirror below, for the bounds of marks 2, 3 and 4.
constexpr int kSliders[3] = {1276, 1277, 1278};
constexpr int kMirrors[3] = {1270, 1271, 1272};
constexpr int kAutoMarkBox = 1264;
}  // namespace

CSetPage4::CSetPage4(QWidget* parent) : CSettingsPage(391, parent)
{
    for (int id : kSliders)
        if (auto* s = control<QSlider>(id))
            connect(s, &QSlider::valueChanged, this, [this] {
                // Slider moves before the first initialise are ignored; show3 also blocks the
                // slider's signals while it loads values.
                if (isInitialised())
                    onSliderMoved();
            });
    if (auto* box = control<QAbstractButton>(kAutoMarkBox))
        connect(box, &QAbstractButton::clicked, this, [this] {
            validate();
            setModified();
        });
}

void CSetPage4::onInitialise()
{
    // absent keys read as 0: the page then refuses to be left until a slider moves
    bound2 = bound3 = bound4 = autoMark = 0;
    loadAutoMarkSettings(bound2, bound3, bound4, autoMark);
    show3();
    setChecked(*this, kAutoMarkBox, autoMark != 0);
}

void CSetPage4::show3()
{
    const int values[3] = {bound2, bound3, bound4};
    for (int i = 0; i < 3; ++i) {
        if (auto* s = control<QSlider>(kSliders[i])) {
            // Blocking keeps setValue from re-entering onSliderMoved and marking the page
            // modified.
            const QSignalBlocker quiet(s);
            s->setValue(values[i]);
        }
        if (auto* f = control<QLineEdit>(kMirrors[i]))
            f->setText(QString::number(values[i]));
    }
}

void CSetPage4::onSliderMoved()
{
    auto pos = [this](int i) {
        auto* s = control<QSlider>(kSliders[i]);
        return s ? s->value() : 0;
    };
    // Each bound is clamped to its minimum and then pushed below the next, so the three stay
    // strictly increasing. For example, sliders at 50, 40 and 45 give bound4 45 and bound3 40, and
    // bound2 drops from 50 to 39. Sliders at 3, 3 and 3 give 1, 2 and 3.
    bound2 = std::max(pos(0), 1);
    bound3 = std::max(pos(1), 2);
    bound4 = std::max(pos(2), 3);
    if (bound3 >= bound4)
        bound3 = bound4 - 1;
    if (bound2 >= bound3)
        bound2 = bound3 - 1;
    show3();
    setModified();
}

bool CSetPage4::validate()
{
    // The bounds are reread from the sliders, not the fields; each must lie between its minimum
    // (1, 2 or 3) and 100.
    autoMark = checked(*this, kAutoMarkBox) ? 1 : 0;
    const int lows[3] = {1, 2, 3};
    int values[3];
    for (int i = 0; i < 3; ++i) {
        auto* s = control<QSlider>(kSliders[i]);
        values[i] = s ? s->value() : 0;
        if (values[i] < lows[i] || values[i] > 100)
            return rangeRefused(s, lows[i], 100);
    }
    bound2 = values[0];
    bound3 = values[1];
    bound4 = values[2];
    return true;
}

bool CSetPage4::apply()
{
    // Writes the values validate just took from the controls; only RC_OK counts as success.
    return saveAutoMarkSettings(bound2, bound3, bound4, autoMark) == RC_OK;
}

// ---- 233: sign-in and tickets -----------------------------------------------------------------

namespace {
struct BoolKey {
    int id;
    const char* key;
};
// Each entry pairs a check box with the settings key that stores its state as "true" or "false".
constexpr BoolKey kSignInKeys[] = {{1134, "enable_reg"}, {1222, "auto_reg"}, {1313, "en_fast_blt"}};
constexpr int kAutoRegBox = 1222;
}  // namespace

CSetPage1::CSetPage1(QWidget* parent) : CSettingsPage(233, parent)
{
    for (const BoolKey& k : kSignInKeys)
        if (auto* box = control<QAbstractButton>(k.id))
            connect(box, &QAbstractButton::clicked, this, [this, id = k.id](bool on) {
                setModified();
                // the splash of this run follows the click, whatever becomes of the sheet
                if (id == kAutoRegBox)
                    setAutoRegFlag(on);
            });
}

void CSetPage1::onInitialise()
{
    for (const BoolKey& k : kSignInKeys)
        setChecked(*this, k.id, getKeyBool(k.key));
}

bool CSetPage1::apply()
{
    // Every key is written even after a failure, and the last failing code decides the result;
    // use_pr_state is reset to "0" on every apply.
    int rc = RC_OK;
    for (const BoolKey& k : kSignInKeys)
        if (int r = setKeyString(checked(*this, k.id) ? "true" : "false", k.key); r != RC_OK)
            rc = r;
    if (int r = setKeyString("0", "use_pr_state"); r != RC_OK)
        rc = r;
    return rc == RC_OK;
}

// ---- 379: attestation feedback ----------------------------------------------------------------

namespace {
// radio button and the attest_mode it stands for
constexpr int kModeButtons[3][2] = {{1216, 1}, {1217, 0}, {1218, 2}};
}  // namespace

CSetPage3::CSetPage3(QWidget* parent) : CSettingsPage(379, parent)
{
    for (const auto& m : kModeButtons)
        if (auto* r = control<QAbstractButton>(m[0]))
            connect(r, &QAbstractButton::clicked, this, [this] { setModified(); });
}

void CSetPage3::onInitialise()
{
    const int mode = getKeyInt("attest_mode");
    for (const auto& m : kModeButtons)
        if (auto* r = control<QRadioButton>(m[0])) {
            // a value outside 0-2 checks none
            r->setAutoExclusive(false);
            r->setChecked(m[1] == mode);
            r->setAutoExclusive(true);
        }
}

bool CSetPage3::apply()
{
    // With no button checked, mode 0 is stored.
    int mode = 0;
    for (const auto& m : kModeButtons)
        if (checked(*this, m[0]))
            mode = m[1];
    return setKeyInt(mode, "attest_mode") == RC_OK;
}

// ---- 234: the instructor password -------------------------------------------------------------

namespace {
constexpr int kPasswordFields[3] = {1033, 1034, 1035};
}  // namespace

CSetPage2::CSetPage2(QWidget* parent) : CSettingsPage(234, parent)
{
    for (int id : kPasswordFields)
        if (auto* e = control<QLineEdit>(id)) {
            e->setEchoMode(QLineEdit::Password);
            // textEdited comes only from typing, not from setText or clear, so m_edited means the
            // user touched a field.
            connect(e, &QLineEdit::textEdited, this, [this] {
                m_edited = true;
                setModified();
            });
        }
}

void CSetPage2::readControls()
{
    std::string* out[3] = {&oldPassword, &newPassword, &confirmation};
    for (int i = 0; i < 3; ++i) {
        auto* e = control<QLineEdit>(kPasswordFields[i]);
        *out[i] = e ? fromQString(e->text()) : std::string();
    }
}

bool CSetPage2::needsOwnPage() const
{
    // True only when a field was typed into and all three hold text; applyAll then brings this
    // page to the front before applying.
    if (!m_edited)
        return false;
    for (int id : kPasswordFields) {
        auto* e = control<QLineEdit>(id);
        if (!e || e->text().isEmpty())
            return false;
    }
    return true;
}

bool CSetPage2::apply()
{
    readControls();
    // Reports success without changing anything when a field is empty, when the page is not the
    // visible tab, or when nothing was typed. A change is made only with the page in front.
    if (oldPassword.empty() || newPassword.empty() || confirmation.empty() || !isVisible() || !m_edited)
        return true;
    return changePassword();
}

bool CSetPage2::changePassword()
{
    readControls();
    // A dead link runs the visible connection check and refuses before any query is tried.
    if (!dbConnection().ping()) {
        checkDbConnection(false);
        return false;
    }
    auto refuse = [] {
        langMessageBox(kTextPasswordRefused, MB_OK | MB_ICONERROR);
        return false;
    };
    // the cause, and the field to correct
    auto refuseField = [this](int textId, int field) {
        langMessageBox(textId, MB_OK | MB_ICONERROR);
        if (auto* e = control<QLineEdit>(field)) {
            e->setFocus();
            e->selectAll();
        }
        return false;
    };
    try {
        std::vector<instructor_password> rows;
        rows = selectRows<instructor_password>(kInstructorPasswordTable);
        // With no stored password row, the sheet goes on without a message.
        if (rows.empty())
            return true;  // nothing to change, nothing to say
        std::string fresh;
        auto* newField = control<QLineEdit>(kPasswordFields[1]);
        // a letter the stored password cannot hold is named, not blamed on the old password
        if (const QString foreign = newField ? foreignCharactersText(newField->text(), kTextPasswordForeign)
                                             : QString();
            !foreign.isEmpty()) {
            messageBox(foreign, MB_OK | MB_ICONERROR);
            newField->setFocus();
            newField->selectAll();
            return false;
        }
        // The confirmation is compared, and its field pointed out, before the old password is
        // checked.
        if (newPassword != confirmation)
            return refuseField(kTextConfirmationDiffers, kPasswordFields[2]);
        // Also refuses when the new text does not survive the Windows-1251 round trip.
        if (rows.front().password.empty() || newPassword.empty() || !newField ||
            !toPasswordBytes(newField->text(), fresh))
            return refuse();
        // the old one as the log-in checks it (a plain stored text becomes its hash there)
        const int rc = VEZAdmin::getInstance().checkAdminPassword(oldPassword);
        // checkAdminPassword also logs the instructor in on a match. RC_NOT_FOUND lets the sheet
        // go on as if nothing was asked, RC_BAD_ARG points at the old-password field, and any
        // other code refuses without a message.
        if (rc == RC_NOT_FOUND)
            return true;
        if (rc != RC_OK)
            return rc == RC_BAD_ARG ? refuseField(kTextOldPasswordWrong, kPasswordFields[0]) : false;
        // The row is read again because the check may have replaced a plain stored text with its
        // hash, and the update's WHERE must match the value now stored.
        rows.clear();
        rows = selectRows<instructor_password>(kInstructorPasswordTable);
        if (rows.empty())
            return true;
        const std::string hash = hashPassword(fresh);
        if (hash.empty())
            return refuse();
        // only the row as it was read changes; none changed means another workstation was faster
        const unsigned long long changed = execStatement("UPDATE password_rec SET password = " + sqlQuoted(hash) +
                                                         " WHERE password = " + sqlQuoted(rows.front().password));
        if (changed == 0)
            return refuse();
        // Clearing the flag and the fields makes needsOwnPage false, so a later apply does not try
        // the change again.
        m_edited = false;
        for (int id : kPasswordFields)
            if (auto* e = control<QLineEdit>(id))
                e->clear();
        langMessageBox(kTextPasswordChanged, MB_OK | MB_ICONINFORMATION);
        return true;
    } catch (const mysqlpp::Exception&) {
        checkDbConnection(false);
        // the statement carries the hash: its text stays out of the log
        logErrorText("the instructor password could not be changed");
        return false;
    }
}

// ---- 602: control tests and attestation limits ------------------------------------------------

namespace {
constexpr int kControlModeBox = 1318;
constexpr int kLimitBox = 1319;
constexpr int kAttemptsField = 1320;
constexpr int kAnswerCodeBox = 1321;
}  // namespace

SetPage5::SetPage5(QWidget* parent) : CSettingsPage(602, parent)
{
    // These boxes only mark the page changed; their values are read in validate.
    for (int id : {kControlModeBox, kAnswerCodeBox})
        if (auto* box = control<QAbstractButton>(id))
            connect(box, &QAbstractButton::clicked, this, [this] { setModified(); });
    if (auto* box = control<QAbstractButton>(kLimitBox))
        connect(box, &QAbstractButton::clicked, this, [this](bool on) {
            setModified();
            // The attempts field is editable only while the limit box is checked.
            if (auto* field = control<QLineEdit>(kAttemptsField))
                field->setEnabled(on);
        });
    if (auto* field = control<QLineEdit>(kAttemptsField)) {
        // Two characters hold any value from 1 to 99, the range validate accepts.
        field->setMaxLength(2);
        connect(field, &QLineEdit::textEdited, this, [this] { setModified(); });
    }
}

void SetPage5::onInitialise()
{
    controlMode = getKeyBool("en_control_mode") ? 1 : 0;
    attestLimit = getKeyBool("is_attest_lim") ? 1 : 0;
    disableAnswerCode = getKeyBool("DisableAnswerCode") ? 1 : 0;
    attempts = getKeyInt("attest_attempts");
    setChecked(*this, kControlModeBox, controlMode);
    setChecked(*this, kLimitBox, attestLimit);
    setChecked(*this, kAnswerCodeBox, disableAnswerCode);
    if (auto* field = control<QLineEdit>(kAttemptsField)) {
        field->setEnabled(attestLimit);
        // the number is exchanged only while the limit is on
        field->setText(attestLimit ? QString::number(attempts) : QString());
    }
}

bool SetPage5::validate()
{
    controlMode = checked(*this, kControlModeBox);
    attestLimit = checked(*this, kLimitBox);
    disableAnswerCode = checked(*this, kAnswerCodeBox);
    // With the limit off, the field is not checked and attempts keeps the value loaded in
    // onInitialise.
    if (!attestLimit)
        return true;
    auto* field = control<QLineEdit>(kAttemptsField);
    int value = 0;
    // An empty field, "0" or "100" is refused with the 1-99 range and focus moves to the field.
    if (!field || !parseInt(field->text(), value) || value < 1 || value > 99)
        return rangeRefused(field, 1, 99);
    attempts = value;
    return true;
}

void SetPage5::keepAsStored()
{
    // the day's counters go whenever the limit is confirmed off
    if (!attestLimit)
        deleteDailyCounters();
}

bool SetPage5::apply()
{
    if (!validate())
        return false;
    if (attestLimit && attempts == 0)
        return false;
    // The counters are deleted before the keys are written, and they stay deleted if a write
    // fails.
    if (!attestLimit)
        deleteDailyCounters();
    int rc = RC_OK;
    // Every key is written even after one fails; attempts is stored even with the limit off, as
    // loaded.
    const std::pair<int, const char*> writes[] = {{controlMode, "en_control_mode"},
                                                  {attempts, "attest_attempts"},
                                                  {attestLimit, "is_attest_lim"},
                                                  {disableAnswerCode, "DisableAnswerCode"}};
    for (const auto& w : writes)
        if (int r = setKeyInt(w.first, w.second); r != RC_OK)
            rc = r;
    return rc == RC_OK;
}

// ---- the sheet --------------------------------------------------------------------------------

VEZPropertySheet::VEZPropertySheet(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);  // pages are forms: no resize handle
    m_tabs = new QTabWidget(this);
    // every page's name in sight: the sheet widens to its tabs
    m_tabs->tabBar()->setUsesScrollButtons(false);
    m_tabs->tabBar()->setElideMode(Qt::ElideNone);
    column->addWidget(m_tabs);
    auto* row = new QHBoxLayout;
    row->addStretch();
    const std::pair<int, int> buttons[] = {{IDOK, kTextOk}, {IDCANCEL, kTextCancel}, {kApplyButton, kTextApply}};
    for (const auto& b : buttons) {
        auto* push = new QPushButton(loadLangString(b.second), this);
        // The name "c" plus the button's id is how button() finds it; auto-default is off so only
        // OK reacts to Enter.
        push->setObjectName(QStringLiteral("c%1").arg(b.first));
        push->setAutoDefault(false);
        row->addWidget(push);
    }
    column->addLayout(row);
    button(IDOK)->setProperty("default", true);
    // Apply stays disabled until some page reports a change.
    button(kApplyButton)->setEnabled(false);
    connect(button(IDOK), &QAbstractButton::clicked, this, &VEZPropertySheet::onOK);
    connect(button(IDCANCEL), &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
    connect(button(kApplyButton), &QAbstractButton::clicked, this, [this] { onApply(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // m_switching mutes the change signal that adding the first tab emits, leaving initDialog
        // to initialise the first page; re-selecting the current tab does nothing.
        if (m_switching || index == m_current)
            return;
        // every page can be reached whatever another holds: values are checked when applied
        m_current = index;
        if (CSettingsPage* p = page(index))
            p->initialise();
    });
}

QAbstractButton* VEZPropertySheet::button(int id) const
{
    return findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
}

void VEZPropertySheet::addPage(CSettingsPage* p)
{
    m_pages.push_back(p);
    m_switching = true;
    // The tab widget takes the page as a child, so the sheet's widget tree deletes it with the
    // sheet.
    m_tabs->addTab(p, p->windowTitle());
    m_switching = false;
    connect(p, &CSettingsPage::modifiedChanged, this, [this](bool modified) {
        // Only a change re-enables Apply; onApply disables it again after a successful apply.
        if (modified)
            button(kApplyButton)->setEnabled(true);
    });
}

void VEZPropertySheet::addStandardPages()
{
    addPage(new CSetPage4);
    addPage(new CSetPage1);
    addPage(new CSetPage3);
    addPage(new CSetPage2);
    addPage(new SetPage5);
}

int VEZPropertySheet::indexOf(const CSettingsPage* p) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), p);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

int VEZPropertySheet::pageCount() const
{
    return static_cast<int>(m_pages.size());
}

CSettingsPage* VEZPropertySheet::page(int index) const
{
    // Any index outside the page list, including -1 from indexOf, gives null.
    return index >= 0 && index < pageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

CSettingsPage* VEZPropertySheet::activePage() const
{
    return page(m_current);
}

bool VEZPropertySheet::setActivePage(int index)
{
    m_tabs->setCurrentIndex(index);
    // The tab handler updates m_current, so the comparison tells whether the switch took effect.
    return m_current == index;
}

void VEZPropertySheet::initDialog()
{
    // m_current is set first, so the handler treats the switch to tab 0 as no change and the page
    // is initialised exactly once, here.
    m_current = 0;
    m_tabs->setCurrentIndex(0);
    if (CSettingsPage* p = page(0))
        p->initialise();
}

int VEZPropertySheet::DoModal()
{
    initDialog();
    modal::setIdentity(*this, QStringLiteral("sheet"), windowTitle());
    // The result is the code passed to done: IDOK or IDCANCEL.
    return modal::runModal(*this);
}

bool VEZPropertySheet::applyAll()
{
    CSettingsPage* active = activePage();
    // every changed page is checked, on show, before any is written: a refusal stores nothing and
    // leaves the refusing page in front. A page left as it was stored is neither checked nor
    // written, so a value stored out of range elsewhere never blocks the change made here.
    for (int i = 0; i < pageCount(); ++i) {
        CSettingsPage* p = page(i);
        if (!p->isInitialised() || !p->isModified())
            continue;
        // The page is brought to the front before validating, so its refusal box and focus appear
        // on the page being refused.
        if (p != activePage() && !setActivePage(i))
            return false;
        if (!p->validate())
            return false;
    }
    // After a pass without refusal, the page the user was on is shown again.
    if (active != activePage())
        setActivePage(indexOf(active));
    // a pending password change is made on its own page only
    for (int i = 0; i < pageCount(); ++i) {
        CSettingsPage* p = page(i);
        // Only the first such page is brought forward, and only when it is not already the active
        // one; its apply then sees it visible.
        if (p != active && p->isInitialised() && p->needsOwnPage()) {
            if (!setActivePage(i))
                return false;
            break;
        }
    }
    for (int i = 0; i < pageCount(); ++i) {
        CSettingsPage* p = page(i);
        if (!p->isInitialised())
            continue;  // never shown: never applied
        if (!p->isModified()) {
            // Shown but unmodified pages still get keepAsStored, which for the limits page deletes
            // the day's counters while the limit is off.
            p->keepAsStored();
            continue;
        }
        if (!p->apply()) {
            // Pages before this one have already been written; the failing page is left in front.
            setActivePage(i);
            return false;
        }
    }
    // Modified flags are cleared only after every apply succeeded, so a failed pass keeps them for
    // the next try.
    for (CSettingsPage* p : m_pages)
        if (p->isModified())
            p->setModified(false);
    return true;
}

bool VEZPropertySheet::onApply()
{
    if (!applyAll())
        return false;
    button(kApplyButton)->setEnabled(false);
    return true;
}

void VEZPropertySheet::reject()
{
    // Escape and the close button end with IDCANCEL, like the Cancel button, and nothing is
    // written.
    done(IDCANCEL);
}

void VEZPropertySheet::onOK()
{
    // The sheet stays open when a page refuses or fails to apply.
    if (applyAll())
        done(IDOK);
}

int runSettingsSheet()
{
    VEZPropertySheet sheet(loadLangString(kTextTitle));
    sheet.addStandardPages();
    return sheet.DoModal();
}
