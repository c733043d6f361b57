/*
 * Edits or adds one student in a dialog whose birth-date field is a CBirthDateEdit: a line edit
 * that keeps day, month and year as three text parts, with one part current at a time. m_fresh
 * means the next digit replaces the part, m_moved swallows one separator or Tab after an automatic
 * move, and m_loose turns the field into a plain line edit while its text is no date.
 * CBirthDatePicker wraps the field with an on/off check box and a calendar popup. OnInitDialog
 * fills the lists, loads the stored student in edit mode and remembers the initial values. OnOK
 * checks the input and builds a record, keeping stored values for fields left untouched, then
 * stores it through storeStudentInGroup.
 */
#include "exam/AddMenDlg.h"

#include "data/Group.h"
#include "data/PersonnelNumber.h"
#include "data/ResultCode.h"
#include "data/Speciality.h"
#include "data/Student.h"
#include "exam/GroupTree.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/ComboBox.h"
#include "shell/LangLibrary.h"
#include "platform/core/Cp1251.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QRadioButton>
#include <QStringList>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

// kTemplate reaches CDialogBase through registerPicker; the other ids are passed to control<>() to
// find each widget of the template.
constexpr int kTemplate = 165;
constexpr int kGroup = 1046;
constexpr int kBirth = 1135;
constexpr int kEducation = 1136;
constexpr int kSpeciality = 1116;
constexpr int kName = 1045;
constexpr int kPatronymic = 1006;
constexpr int kSurname = 1044;
constexpr int kNumber = 1299;
constexpr int kRoad = 1314;
constexpr int kMale = 1021;
constexpr int kFemale = 1137;

// Language-text ids, passed to loadLangString, messageBox and langMessageBox.
constexpr int kTextNumberNotValid = 3207;
constexpr int kTextNumberTaken = 3208;
constexpr int kTextNamesMissing = 306;
constexpr int kTextExists = 307;
constexpr int kTextUnnamedGroup = 551;
constexpr int kTextChooseRoad = 2941;
constexpr int kTextEnterNumber = 2942;
constexpr int kTextNotStored = 2101;
constexpr int kTextGroupHasSubgroups = 2852;
constexpr int kTextGroupChanged = 2920;
constexpr int kTextBirthDateRefused = 3231;
constexpr int kTextBirthDateAhead = 3470;
// The education combo is filled in this order, so one row index selects both the shown text here
// and the stored form below.
constexpr int kEducationTexts[] = {406, 405, 573, 544, 558};
// The stored form of each education entry, whatever the interface language: the Russian text,
// which stored rows already hold.
constexpr const char* kEducationStored[] = {u8"Высшее", u8"Среднее специальное", u8"Среднее", u8"Неполное высшее",
                                            u8"Начальное профессиональное"};
// Keeps both arrays the same length, so OnOK may index kEducationStored with any combo row.
static_assert(std::size(kEducationStored) == std::size(kEducationTexts));

// The entry a stored education stands for: its stored form, else (rows stored by earlier versions
// in the language of their interface) the language's text as it was stored, else the first entry
// that begins with it; -1 when none.
int educationIndex(const std::string& stored, const QComboBox& entries)
{
    // An empty value chooses no entry; without this check, the prefix search below would match the
    // first entry with an empty prefix.
    if (stored.empty())
        return -1;
    // The comparison is made in Windows-1251, the form that stored rows hold.
    for (std::size_t i = 0; i < std::size(kEducationStored); ++i)
        if (utf8ToCp1251(kEducationStored[i]) == stored)
            return static_cast<int>(i);
    for (int i = 0; i < entries.count(); ++i)
        if (fromQString(entries.itemText(i)) == stored)
            return i;
    // The prefix match comes last, so an exact match of the stored form or the shown text always
    // wins.
    return entries.findText(toQString(stored), Qt::MatchStartsWith);
}

std::string shownGroup(const std::string& stored)
{
    // A stored name that cannot be converted is shown as it is, and the dialog still opens.
    try {
        return toDisplayGroupName(stored);
    } catch (const std::runtime_error&) {
        return stored;
    }
}

std::string storedGroup(const std::string& shown)
{
    // A name that cannot be converted is stored as typed, and OnOK goes on.
    try {
        return toStoredGroupName(shown);
    } catch (const std::runtime_error&) {
        return shown;
    }
}

bool hasNonBlank(const QString& text)
{
    // Only the space character counts as blank, so a field holding nothing but spaces is treated
    // as empty.
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            return true;
    return false;
}

int registerPicker()
{
    // Runs as the argument of the base initializer, so the class is registered before CDialogBase
    // receives the template.
    CBirthDatePicker::registerClass();
    return kTemplate;
}

}  // namespace

// ---- the birth date field ----

namespace {

// The entries are day, month and year, in that order.
constexpr int kBirthPartWidths[] = {2, 2, 4};
constexpr int kBirthPartHighest[] = {31, 12, 9999};
// date() and the calendar both refuse earlier years.
constexpr int kBirthLowestYear = 1753;

bool isBirthDateSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('/') || c == QLatin1Char('-') ||
           c == QLatin1Char(' ');
}

bool isBirthDateDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Three runs of digits apart by separators, or eight digits in a row ("ddmmyyyy"), each run no
// longer than its part; false for any other text.
bool splitBirthDateText(const QString& text, QString (&parts)[3])
{
    // runs collects the runs of digits; apart is true right after a separator.
    QStringList runs;
    QString run;
    bool apart = false;
    for (QChar c : text.trimmed()) {
        if (isBirthDateDigit(c)) {
            run += c;
            apart = false;
        } else if (!isBirthDateSeparator(c) || (run.isEmpty() && !apart)) {
            return false;
        } else if (!apart) {  // a run of separators is one: "15. 03. 1985"
            runs << run;
            run.clear();
            apart = true;
        }
    }
    if (!run.isEmpty())
        runs << run;
    // For example, "15031985" becomes "15", "03", "1985".
    if (runs.size() == 1 && runs[0].size() == 8)
        runs = QStringList{runs[0].left(2), runs[0].mid(2, 2), runs[0].mid(4)};
    if (runs.size() != 3)
        return false;
    // Only the widths are checked here: "31.02.1985" and "1.2.85" both pass, and date() refuses
    // them later.
    for (int i = 0; i < 3; ++i)
        if (runs[i].size() > kBirthPartWidths[i])
            return false;
    for (int i = 0; i < 3; ++i)
        parts[i] = runs[i];
    return true;
}

}  // namespace

CBirthDateEdit::CBirthDateEdit(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
    connect(this, &QLineEdit::textEdited, this, &CBirthDateEdit::takeEdited);
    setDate(QDate::currentDate());
}

QDate CBirthDateEdit::date() const
{
    // A year of fewer than four digits is no date, so "01.02.85" never becomes the year 85.
    if (m_loose || m_parts[2].size() != 4)
        return {};
    for (const QString& part : m_parts)
        if (part.isEmpty())
            return {};
    // QDate is invalid for days such as 31.02, and the isValid check catches them.
    const QDate date(m_parts[2].toInt(), m_parts[1].toInt(), m_parts[0].toInt());
    return date.isValid() && date.year() >= kBirthLowestYear ? date : QDate();
}

void CBirthDateEdit::setDate(const QDate& date)
{
    m_loose = false;
    // An invalid date empties all three parts; a valid one pads each part, for example 5 March
    // 1985 becomes "05", "03", "1985".
    m_parts[0] = date.isValid() ? QString::number(date.day()).rightJustified(2, QLatin1Char('0')) : QString();
    m_parts[1] = date.isValid() ? QString::number(date.month()).rightJustified(2, QLatin1Char('0')) : QString();
    m_parts[2] = date.isValid() ? QString::number(date.year()).rightJustified(4, QLatin1Char('0')) : QString();
    // The part is fresh, so the first digit typed replaces it.
    m_fresh = true;
    m_moved = false;
    showParts();
}

void CBirthDateEdit::showParts()
{
    // While disabled, the picker shows its no-date text here; while loose, the text is the user's
    // own. In both cases the text is not rewritten, only recoloured.
    if (!isEnabled() || m_loose) {
        markValidity();
        return;
    }
    setText(m_parts[0] + QLatin1Char('.') + m_parts[1] + QLatin1Char('.') + m_parts[2]);
    int start = 0;
    // The current part's offset is the lengths of the parts before it plus one per dot; for
    // "05.3.1985" with the year current, the offset is 2+1+1+1 = 5.
    for (int i = 0; i < m_part; ++i)
        start += static_cast<int>(m_parts[i].size()) + 1;
    const int length = static_cast<int>(m_parts[m_part].size());
    // A fresh part is shown selected, matching typeDigit, which clears it on the next digit;
    // otherwise the cursor sits at its end.
    if (m_fresh && hasFocus())
        setSelection(start, length);
    else
        setCursorPosition(start + length);
    markValidity();
}

void CBirthDateEdit::markValidity()
{
    // what is no date shows so at once, not only when OK refuses it
    QPalette colours = palette();
    const QColor usual = QApplication::palette(this).color(QPalette::Text);
    const QDate typed = date();
    // An invalid or future date turns red while the field is enabled; a disabled field keeps the
    // usual colour.
    const bool impossible = !typed.isValid() || typed > QDate::currentDate();  // no one is born tomorrow
    colours.setColor(QPalette::Text, isEnabled() && impossible ? QColor(Qt::red) : usual);
    setPalette(colours);
}

void CBirthDateEdit::choosePart(int part)
{
    // a part left with one digit is that number: "5." is the 5th
    if (m_part < 2 && m_parts[m_part].size() == 1)
        m_parts[m_part].prepend(QLatin1Char('0'));
    // Part numbers out of range are clamped to 0..2, so Left on the day and Right on the year stay
    // where they are.
    m_part = std::clamp(part, 0, 2);
    m_fresh = true;
    m_moved = false;
    showParts();
}

void CBirthDateEdit::typeDigit(QChar digit)
{
    QString& typed = m_parts[m_part];
    // A fresh part is cleared by its first digit, so typing over a shown date replaces it and does
    // not append to it.
    if (m_fresh)
        typed.clear();
    m_fresh = false;
    typed += digit;
    // full when no further digit can follow: "4" is a whole day, "2" a whole month
    const bool full = typed.size() >= kBirthPartWidths[m_part] ||
                      (m_part < 2 && typed.toInt() * 10 > kBirthPartHighest[m_part]);
    // A full day or month moves to the next part and sets m_moved, so the separator the user types
    // next is swallowed and does not move a second time.
    if (full && m_part < 2) {
        choosePart(m_part + 1);
        m_moved = true;
        return;
    }
    // A full year becomes fresh again, so a fifth digit starts a new year and never makes five
    // digits.
    m_fresh = full;  // a year typed whole: the next digit starts another
    m_moved = false;
    showParts();
}

void CBirthDateEdit::step(int by)
{
    QString& typed = m_parts[m_part];
    if (typed.isEmpty())
        return;
    int value = typed.toInt() + by;
    // Day and month wrap within 1..highest: day 31 + 1 gives (32+30)%31+1 = 1, and day 1 − 1 gives
    // (0+30)%31+1 = 31. The day wraps at 31 for every month.
    if (m_part < 2)
        value = (value + kBirthPartHighest[m_part] - 1) % kBirthPartHighest[m_part] + 1;
    // The year is only clamped to 1..9999; it does not wrap.
    value = std::clamp(value, 1, 9999);
    typed = QString::number(value).rightJustified(kBirthPartWidths[m_part], QLatin1Char('0'));
    m_fresh = true;
    m_moved = false;
    showParts();
}

void CBirthDateEdit::pasteText(const QString& text)
{
    QString parts[3];
    // A pasted date replaces all three parts at once and leaves the year current.
    if (splitBirthDateText(text, parts)) {
        for (int i = 0; i < 3; ++i)
            m_parts[i] = parts[i];
        m_loose = false;
        m_part = 2;
        m_fresh = true;
        m_moved = false;
        showParts();
        return;
    }
    // not a date: shown as pasted, and refused
    m_loose = true;
    setText(text.simplified());
    markValidity();
}

void CBirthDateEdit::takeEdited(const QString& text)
{
    // an edit of the plain text (the text was pasted, not a date): the parts again once it is one
    QString parts[3];
    if (!splitBirthDateText(text, parts)) {
        m_loose = true;
        markValidity();
        return;
    }
    // With the cursor at the end, the year stays current and open for more digits; otherwise the
    // day is selected fresh.
    const bool atEnd = cursorPosition() >= text.size();
    for (int i = 0; i < 3; ++i)
        m_parts[i] = parts[i];
    m_loose = false;
    m_part = atEnd ? 2 : 0;
    m_fresh = !atEnd;
    m_moved = false;
    showParts();
}

void CBirthDateEdit::keyPressEvent(QKeyEvent* event)
{
    // In loose or read-only mode, the field behaves as a plain line edit.
    if (m_loose || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // only the key right after a part typed full may be the separator it made
    const bool moved = m_moved;
    // m_moved is cleared before any key is handled, so it applies to this one key only.
    m_moved = false;
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QApplication::clipboard()->text());
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        // Cut takes only the current part and empties it.
        QApplication::clipboard()->setText(m_parts[m_part]);
        m_parts[m_part].clear();
        m_fresh = true;
        showParts();
        return;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: return choosePart(m_part - 1);
    case Qt::Key_Right: return choosePart(m_part + 1);
    case Qt::Key_Home: return choosePart(0);
    case Qt::Key_End: return choosePart(2);
    case Qt::Key_Up: return step(1);
    case Qt::Key_Down: return step(-1);
    case Qt::Key_Backspace:
        // Backspace on a fresh (selected) part clears it whole, otherwise it drops the last digit;
        // a part left empty becomes fresh.
        if (m_fresh)
            m_parts[m_part].clear();
        else
            m_parts[m_part].chop(1);
        m_fresh = m_parts[m_part].isEmpty();
        return showParts();
    case Qt::Key_Delete:
        m_parts[m_part].clear();
        m_fresh = true;
        return showParts();
    default: break;
    }
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && typed.size() == 1 && isBirthDateDigit(typed[0]))
        return typeDigit(typed[0]);
    if (plain && typed.size() == 1 && isBirthDateSeparator(typed[0])) {
        // the separator after a part typed short moves on; after a full part it already has
        if (!moved && !m_fresh && m_part < 2)
            choosePart(m_part + 1);
        return;
    }
    // Other printable characters are dropped; keys without text, such as Enter and Esc, fall
    // through to QLineEdit.
    if (plain && !typed.isEmpty() && typed[0].isPrint())
        return;  // no letters in a date
    QLineEdit::keyPressEvent(event);  // Enter, Esc: the dialog's
}

void CBirthDateEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (m_loose)
        return;
    // Tab and shortcuts enter at the day and Backtab at the year; for a mouse click,
    // mousePressEvent picks the part.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::ShortcutFocusReason)
        choosePart(0);
    else if (event->reason() == Qt::BacktabFocusReason)
        choosePart(2);
    else if (event->reason() != Qt::MouseFocusReason)
        showParts();
}

void CBirthDateEdit::focusOutEvent(QFocusEvent* event)
{
    // On leaving the field, a one-digit part is padded and the selection cleared; popup focus (the
    // calendar or a menu) leaves both as they are.
    if (!m_loose && event->reason() != Qt::PopupFocusReason) {
        choosePart(m_part);
        deselect();
    }
    QLineEdit::focusOutEvent(event);
}

void CBirthDateEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (m_loose || event->button() != Qt::LeftButton)
        return;
    // the part clicked into takes what is typed next whole
    choosePart(static_cast<int>(text().left(cursorPositionAt(event->position().toPoint())).count(QLatin1Char('.'))));
}

void CBirthDateEdit::mouseMoveEvent(QMouseEvent* event)
{
    // Drag selection is allowed only in loose mode; in parts mode the parts keep their own
    // selection.
    if (m_loose)
        QLineEdit::mouseMoveEvent(event);
}

void CBirthDateEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    // In parts mode a double click acts as one press, so it chooses a part instead of selecting a
    // word.
    if (m_loose)
        QLineEdit::mouseDoubleClickEvent(event);
    else
        mousePressEvent(event);
}

void CBirthDateEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // a middle click pastes the selection whole, as the keys paste the clipboard
    if (!m_loose && event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        pasteText(QApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CBirthDateEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!m_loose)
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String("edit-paste")) {
                // In parts mode, the menu's paste action drops its usual connection and goes
                // through pasteText, so the pasted text is parsed into parts.
                action->disconnect();
                connect(action, &QAction::triggered, this, [this] { pasteText(QApplication::clipboard()->text()); });
            }
    // The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool CBirthDateEdit::focusNextPrevChild(bool next)
{
    // Tab goes through the parts before it leaves the field; after a part typed full it has moved
    // on already, as after a separator
    if (!m_loose && next && m_moved) {
        m_moved = false;
        return true;
    }
    // Tab and Backtab walk through the parts and leave the field only from the year (Tab) or the
    // day (Backtab).
    if (!m_loose && isEnabled() && (next ? m_part < 2 : m_part > 0)) {
        choosePart(m_part + (next ? 1 : -1));
        return true;
    }
    return QLineEdit::focusNextPrevChild(next);
}

// ---- the birth date picker ----

CBirthDatePicker::CBirthDatePicker(QWidget* parent)
    : QWidget(parent), m_check(new QCheckBox(this)), m_edit(new CBirthDateEdit(this)), m_calendar(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    // With no margins or spacing, the check box, field and button sit together as one field; the
    // field takes the spare width.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_check);
    row->addWidget(m_edit, 1);
    row->addWidget(m_calendar);
    m_calendar->setArrowType(Qt::DownArrow);
    // The calendar button takes no focus, so Tab moves only between the field and the check box.
    m_calendar->setFocusPolicy(Qt::NoFocus);
    m_check->setChecked(true);
    // Tab from the field before reaches the day part at once; the check box follows the date
    QWidget::setTabOrder(m_edit, m_check);
    m_check->installEventFilter(this);
    // Toggling the check box re-enables or disables the field, and both toggles and text changes
    // announce changed().
    connect(m_check, &QCheckBox::toggled, this, [this] {
        update();
        emit changed();
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { emit changed(); });
    connect(m_calendar, &QToolButton::clicked, this, &CBirthDatePicker::showCalendar);
    update();
}

void CBirthDatePicker::registerClass()
{
    // Registers a factory under the class name, through which the template's controls can create a
    // picker by that name.
    registerControlClass(QStringLiteral("CBirthDatePicker"), [](QWidget* parent) { return new CBirthDatePicker(parent); });
}

bool CBirthDatePicker::hasDate() const
{
    return m_check->isChecked();
}

void CBirthDatePicker::setHasDate(bool has)
{
    // update() must follow, so that enabling, focus proxy and text match the new state.
    m_check->setChecked(has);
    update();
}

QDate CBirthDatePicker::date() const
{
    // switched off: the date it keeps for when it is switched on again
    return m_edit->date();
}

void CBirthDatePicker::setDate(const QDate& date)
{
    m_edit->setDate(date);
}

void CBirthDatePicker::setNoDateText(const QString& text)
{
    // The text is shown at once while there is no date.
    m_noDateText = text;
    update();
}

bool CBirthDatePicker::eventFilter(QObject* watched, QEvent* event)
{
    // digits typed on the check box start the date, as they would in the field
    if (watched == m_check && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && typed.size() == 1 && isBirthDateDigit(typed[0])) {
            // A digit typed on an unchecked check box turns the date on, and update() enables the
            // field before it gets focus.
            if (!m_check->isChecked())
                m_check->setChecked(true);
            // Tab focus reason makes focusInEvent choose the day part fresh, so the forwarded
            // digit starts the day.
            m_edit->setFocus(Qt::TabFocusReason);
            QApplication::sendEvent(m_edit, key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CBirthDatePicker::update()
{
    // without a date the field shows the "no date" text in place of a date; the parts wait
    const bool has = m_check->isChecked();
    // Focus given to the picker goes to the field when there is a date, and to the check box
    // otherwise.
    setFocusProxy(has ? static_cast<QWidget*>(m_edit) : m_check);
    // The field is enabled before showParts, because showParts only recolours a disabled field and
    // does not rewrite its text.
    m_edit->setEnabled(has);
    m_calendar->setEnabled(has);
    if (has)
        m_edit->showParts();
    else
        m_edit->setText(m_noDateText);
}

void CBirthDatePicker::showCalendar()
{
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    // The range runs from kBirthLowestYear to today, so any date picked here passes both of OnOK's
    // date checks.
    calendar->setMinimumDate(QDate(kBirthLowestYear, 1, 1));
    calendar->setMaximumDate(QDate::currentDate());
    const QDate shown = m_edit->date();
    calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    // A click and activation (Enter or double click) both set the date and close the popup, which
    // then deletes itself.
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate& date) {
        m_edit->setDate(date);
        calendar->close();
    });
    connect(calendar, &QCalendarWidget::activated, this, [this, calendar](const QDate& date) {
        m_edit->setDate(date);
        calendar->close();
    });
    calendar->adjustSize();
    // The popup opens just below the field.
    calendar->move(m_edit->mapToGlobal(QPoint(0, m_edit->height())));
    calendar->show();
    calendar->setFocus();
}

// ---- the dialog ----

CAddMenDlg::CAddMenDlg(bool addMode, const QString& group, QWidget* parent)
    : CDialogBase(registerPicker(), parent), editMode(!addMode), groupName(group)
{
}

CAddMenDlg::~CAddMenDlg() = default;

bool CAddMenDlg::OnInitDialog()
{
    auto* groups = control<QComboBox>(kGroup);
    auto* picker = control<CBirthDatePicker>(kBirth);
    auto* educations = control<QComboBox>(kEducation);
    auto* specialities = control<mfcx::ComboBox>(kSpeciality);
    auto* roads = control<QComboBox>(kRoad);
    auto* number = control<QLineEdit>(kNumber);
    auto* male = control<QRadioButton>(kMale);
    auto* female = control<QRadioButton>(kFemale);
    // If any control is missing, the dialog is shown unfilled.
    if (!groups || !picker || !educations || !specialities || !roads || !number || !male || !female)
        return true;

    fillGroups(0);
    m_specialities.clear();
    // The speciality combo is filled in the order of m_specialities, so a combo row is also an
    // index into m_specialities in selectSpeciality and OnOK.
    loadLeafSpecialities(true, m_specialities);
    for (const CSpecRec& s : m_specialities)
        specialities->addItem(toQString(s.speciality), 1, toQString(s.speciality));
    for (int id : kEducationTexts)
        educations->addItem(loadLangString(id));
    // Defaults for adding; edit mode overrides them from the stored student below.
    picker->setHasDate(true);
    picker->setDate(QDate::currentDate());
    male->setChecked(true);
    for (const CRoadRec& road : roadTable())
        roads->addItem(toQString(road.name));
    // No entry is chosen until stored values or the caller's values select one.
    specialities->setCurrentIndex(-1);
    educations->setCurrentIndex(-1);
    roads->setCurrentIndex(-1);

    // by kod, never by short name: a short name may begin another one
    const auto selectSpeciality = [&](int kod) {
        for (std::size_t i = 0; i < m_specialities.size(); ++i)
            if (static_cast<int>(m_specialities[i].kod) == kod) {
                specialities->setCurrentIndex(static_cast<int>(i));
                return;
            }
    };
    if (editMode) {
        m_stored = CUserRec();
        // loadStudentById leaves its output unchanged when no live student has the id, so m_stored
        // then stays the default record assigned above.
        loadStudentById(studentId, m_stored);
        surnameText = toQString(m_stored.Surname);
        nameText = toQString(m_stored.Name);
        patronymicText = toQString(m_stored.Patronymic);
        (m_stored.Sex ? male : female)->setChecked(true);
        educations->setCurrentIndex(educationIndex(m_stored.Education, *educations));
        // The group is found by its shown name, matched exactly; a group no entry shows leaves
        // none chosen.
        groups->setCurrentIndex(groups->findText(toQString(shownGroup(m_stored.Cluster)), Qt::MatchExactly));
        selectSpeciality(static_cast<int>(m_stored.kod_spec));
        if (m_stored.birthYear >= 1) {
            // a date known only to the year or month shows its first day
            const int month = std::max(1, static_cast<int>(m_stored.birthMonth));
            const int day = std::max(1, static_cast<int>(m_stored.birthDay));
            QDate shown(m_stored.birthYear, month, day);
            if (!shown.isValid())
                shown = QDate(m_stored.birthYear, month <= 12 ? month : 1, 1);
            picker->setDate(shown);
        } else {
            // A birth year below 1 means no date, and the check box starts off.
            picker->setHasDate(false);
        }
        // The road and number fields are filled only when the stored value splits into exactly two
        // parts.
        if (isValidInn(m_stored.Inn)) {
            std::vector<std::string> parts;
            splitInn(parts, m_stored.Inn);
            if (parts.size() == 2) {
                roads->setCurrentIndex(roads->findText(toQString(parts[0]), Qt::MatchExactly));
                numberText = toQString(parts[1]);
            }
        }
    } else {
        selectSpeciality(specialityId);
        if (groupName.isEmpty())
            groupName = loadLangString(kTextUnnamedGroup);
        groups->setCurrentIndex(groups->findText(groupName, Qt::MatchExactly));
    }
    for (int id : {kSurname, kName, kPatronymic})
        guardEntry(id, kNameColumn);
    // The number field takes at most 8 characters.
    number->setMaxLength(8);
    if (auto* e = control<QLineEdit>(kSurname))
        e->setText(surnameText);
    if (auto* e = control<QLineEdit>(kName))
        e->setText(nameText);
    if (auto* e = control<QLineEdit>(kPatronymic))
        e->setText(patronymicText);
    number->setText(numberText);
    // The initial values let OnOK tell untouched fields apart, so that stored values the controls
    // cannot show exactly are kept.
    m_initialRoadIndex = roads->currentIndex();
    m_initialEducation = educations->currentIndex();
    m_initialNumberText = numberText;
    m_initialHasDate = picker->hasDate();
    m_initialDate = picker->date();
    return true;
}

void CAddMenDlg::fillGroups(int selectId)
{
    auto* groups = control<QComboBox>(kGroup);
    if (!groups)
        return;
    // The list is rebuilt from the database; each entry's data is the group id.
    groups->clear();
    std::vector<CGroupRec> tree;
    loadGroupsTree(tree);
    for (const CGroupRec& g : tree)
        groups->addItem(toQString(shownGroup(g.name)), g.id);
    // An id of 0, or an id that is gone, leaves no group chosen.
    groups->setCurrentIndex(selectId > 0 ? groups->findData(selectId) : -1);
}

void CAddMenDlg::OnOK()
{
    auto* groups = control<QComboBox>(kGroup);
    auto* picker = control<CBirthDatePicker>(kBirth);
    auto* educations = control<QComboBox>(kEducation);
    auto* specialities = control<mfcx::ComboBox>(kSpeciality);
    auto* roads = control<QComboBox>(kRoad);
    auto* male = control<QRadioButton>(kMale);
    if (!groups || !picker || !educations || !specialities || !roads || !male)
        return;
    const auto text = [this](int id) {
        auto* e = control<QLineEdit>(id);
        return e ? e->text() : QString();
    };
    surnameText = text(kSurname);
    nameText = text(kName);
    patronymicText = text(kPatronymic);
    numberText = text(kNumber);

    const int chosen = specialities->currentIndex();
    // Blank names and a missing speciality get the same message, and the dialog stays open.
    if (!hasNonBlank(nameText) || !hasNonBlank(surnameText) || !hasNonBlank(patronymicText) || chosen < 0 ||
        chosen >= static_cast<int>(m_specialities.size())) {
        messageBox(kTextNamesMissing, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (picker->hasDate() && !picker->date().isValid()) {
        // never stored as some other date: said, and left to be typed again
        messageBox(formatLangText(loadLangString(kTextBirthDateRefused), picker->dateEdit()->text()),
                   MB_OK | MB_ICONINFORMATION);
        // Tab focus reason selects the day part fresh, ready to be typed again.
        picker->dateEdit()->setFocus(Qt::TabFocusReason);
        return;
    }
    // A future date that was already stored and left untouched is accepted; only a changed future
    // date is refused.
    const bool dateKept = editMode && picker->hasDate() == m_initialHasDate && picker->date() == m_initialDate;
    if (picker->hasDate() && picker->date() > QDate::currentDate() && !dateKept) {
        messageBox(formatLangText(loadLangString(kTextBirthDateAhead), picker->dateEdit()->text()),
                   MB_OK | MB_ICONINFORMATION);
        picker->dateEdit()->setFocus(Qt::TabFocusReason);
        return;
    }
    specialityName = specialities->itemText(chosen);
    specialityId = static_cast<int>(m_specialities[static_cast<std::size_t>(chosen)].kod);
    sex = male->isChecked();

    CUserRec rec;
    // the group as chosen, checked again by the store (another workstation may change it meanwhile)
    int groupId = 0;
    // a stored value no entry shows is kept while nothing else is chosen
    if (groups->currentIndex() >= 0) {
        // A chosen group gives its stored name and its id from the entry's data; the id lets the
        // store check it again.
        groupName = groups->currentText();
        rec.Cluster = storedGroup(fromQString(groupName));
        groupId = groups->currentData().toInt();
    } else {
        // With no group chosen, groupId stays 0: edit mode keeps the stored group, and add mode
        // stores an empty one.
        rec.Cluster = editMode ? m_stored.Cluster : std::string();
        groupName = toQString(shownGroup(rec.Cluster));
    }
    const int educationRow = educations->currentIndex();
    // In edit mode an untouched education keeps m_stored.Education byte for byte, even a value no
    // entry matches exactly.
    if (editMode && educationRow == m_initialEducation) {
        // left as shown: the stored form stays, also one an earlier version stored
        rec.Education = m_stored.Education;
        education = educationRow >= 0 ? educations->currentText() : toQString(rec.Education);
    } else if (educationRow >= 0 && educationRow < static_cast<int>(std::size(kEducationStored))) {
        education = educations->currentText();
        // A chosen entry is stored in its fixed stored form in Windows-1251, whatever the
        // interface language.
        rec.Education = utf8ToCp1251(kEducationStored[educationRow]);
    } else {
        rec.Education = editMode ? m_stored.Education : std::string();
        education = toQString(rec.Education);
    }
    rec.Surname = fromQString(surnameText);
    rec.Name = fromQString(nameText);
    rec.Patronymic = fromQString(patronymicText);
    rec.kod_spec = static_cast<std::uint32_t>(specialityId);
    rec.speciality = fromQString(specialityName);
    rec.Sex = sex;
    // An untouched date keeps the stored parts: for example, 1980/0/0, shown as 01.01.1980, is
    // stored again as 1980/0/0.
    if (editMode && picker->hasDate() == m_initialHasDate && picker->date() == m_initialDate) {
        // untouched: stored as it was, also a date the picker cannot show whole (1980-00-00)
        rec.birthYear = m_stored.birthYear;
        rec.birthMonth = m_stored.birthMonth;
        rec.birthDay = m_stored.birthDay;
    } else if (picker->hasDate() && picker->date().isValid()) {
        rec.birthYear = picker->date().year();
        rec.birthMonth = static_cast<std::uint32_t>(picker->date().month());
        rec.birthDay = static_cast<std::uint32_t>(picker->date().day());
    }

    // The duplicate checks run only when adding: same full name and birth date, or same full name
    // within the speciality.
    if (!editMode && (studentExists(rec) || studentExistsInSpeciality(rec))) {
        langMessageBox(kTextExists, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (roads->currentIndex() < 0) {
        messageBox(kTextChooseRoad, MB_OK);
        return;
    }
    if (numberText.isEmpty()) {
        messageBox(kTextEnterNumber, MB_OK);
        return;
    }
    // The personnel number is the road's code followed by the typed number.
    const std::string inn = roadCodeFromName(fromQString(roads->currentText())) + fromQString(numberText);
    // It is checked only when road or number changed, so a student who keeps his number is not
    // refused for holding it himself.
    if ((roads->currentIndex() != m_initialRoadIndex || numberText != m_initialNumberText) &&
        (!isValidInn(inn) || !isInnUnique(inn))) {
        // which of the two: the number itself, or another student holding it
        messageBox(isValidInn(inn) ? kTextNumberTaken : kTextNumberNotValid, MB_OK);
        if (auto* number = control<QLineEdit>(kNumber)) {
            number->setFocus();
            number->selectAll();
        }
        return;
    }
    rec.Inn = inn;
    // rc starts as a failure, so an add whose speciality or name check fails ends at the
    // not-stored message.
    int rc = RC_DB_ERROR;
    if (editMode) {
        rec.Pupil_ID = studentId;
        rc = storeStudentInGroup(rec, groupId);
    } else if (studentSpecialityExists(rec) && !studentExistsInSpeciality(rec)) {
        // Pupil_ID 0 asks the store for a new student, and the store fills in the new id.
        rec.Pupil_ID = 0;
        rc = storeStudentInGroup(rec, groupId);
        if (rc == RC_OK)
            studentId = rec.Pupil_ID;
    }
    // When the group is gone, renamed or has subgroups, the dialog stays open with the groups
    // reloaded, so the user can choose again.
    if (rc == RC_NOT_FOUND || rc == RC_NOT_ALLOWED) {
        // not into a group that is no longer as chosen: the groups as they are now, to choose again
        groupsChangedElsewhere();
        if (rc == RC_NOT_FOUND)
            messageBox(formatLangText(loadLangString(kTextGroupChanged), groupName), MB_OK | MB_ICONWARNING);
        else
            langMessageBox(kTextGroupHasSubgroups, MB_OK | MB_ICONWARNING);
        // The group is reselected by id if it still exists; otherwise none is chosen.
        fillGroups(groupId);
        return;
    }
    if (rc != RC_OK) {
        langMessageBox(kTextNotStored, MB_OK | MB_ICONWARNING);
        return;
    }
    // The dialog closes only after a successful store; every other path leaves it open.
    done(IDOK);
}
