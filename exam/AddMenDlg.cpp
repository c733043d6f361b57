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

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

#include <iterator>
#include <stdexcept>

namespace {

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
constexpr int kEducationTexts[] = {406, 405, 573, 544, 558};
// The stored form of each education entry, whatever the interface language: the Russian text,
// which stored rows already hold.
constexpr const char* kEducationStored[] = {u8"Высшее", u8"Среднее специальное", u8"Среднее", u8"Неполное высшее",
                                            u8"Начальное профессиональное"};
static_assert(std::size(kEducationStored) == std::size(kEducationTexts));

// The entry a stored education stands for: its stored form, else (rows stored by earlier versions
// in the language of their interface) the language's text as it was stored, else the first entry
// that begins with it; -1 when none.
int educationIndex(const std::string& stored, const QComboBox& entries)
{
    if (stored.empty())
        return -1;
    for (std::size_t i = 0; i < std::size(kEducationStored); ++i)
        if (utf8ToCp1251(kEducationStored[i]) == stored)
            return static_cast<int>(i);
    for (int i = 0; i < entries.count(); ++i)
        if (fromQString(entries.itemText(i)) == stored)
            return i;
    return entries.findText(toQString(stored), Qt::MatchStartsWith);
}

std::string shownGroup(const std::string& stored)
{
    try {
        return toDisplayGroupName(stored);
    } catch (const std::runtime_error&) {
        return stored;
    }
}

std::string storedGroup(const std::string& shown)
{
    try {
        return toStoredGroupName(shown);
    } catch (const std::runtime_error&) {
        return shown;
    }
}

bool hasNonBlank(const QString& text)
{
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            return true;
    return false;
}

int registerPicker()
{
    CBirthDatePicker::registerClass();
    return kTemplate;
}

}  // namespace

// ---- the birth date picker ----

CBirthDatePicker::CBirthDatePicker(QWidget* parent)
    : QWidget(parent), m_check(new QCheckBox(this)), m_edit(new QDateEdit(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_check);
    row->addWidget(m_edit, 1);
    m_edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_edit->setCalendarPopup(true);
    m_edit->setMinimumDate(QDate(1753, 1, 1));
    m_check->setChecked(true);
    setFocusProxy(m_check);
    connect(m_check, &QCheckBox::toggled, this, [this] {
        update();
        emit changed();
    });
    connect(m_edit, &QDateEdit::dateChanged, this, [this] { emit changed(); });
    update();
}

void CBirthDatePicker::registerClass()
{
    registerControlClass(QStringLiteral("CBirthDatePicker"), [](QWidget* parent) { return new CBirthDatePicker(parent); });
}

bool CBirthDatePicker::hasDate() const
{
    return m_check->isChecked();
}

void CBirthDatePicker::setHasDate(bool has)
{
    m_check->setChecked(has);
    update();
}

QDate CBirthDatePicker::date() const
{
    return hasDate() ? m_edit->date() : m_keptDate;
}

void CBirthDatePicker::setDate(const QDate& date)
{
    // without a date the field keeps showing the "no date" text; the date comes back with the box
    if (hasDate())
        m_edit->setDate(date);
    else
        m_keptDate = date;
}

void CBirthDatePicker::setNoDateText(const QString& text)
{
    m_noDateText = text;
    update();
}

void CBirthDatePicker::update()
{
    // without a date the field shows the "no date" text in place of a date
    const bool has = m_check->isChecked();
    m_edit->setEnabled(has);
    if (has) {
        m_edit->setSpecialValueText(QString());
    } else {
        m_edit->setSpecialValueText(m_noDateText);
        const QDate kept = m_edit->date();
        m_edit->blockSignals(true);
        m_edit->setDate(m_edit->minimumDate());
        m_edit->blockSignals(false);
        m_keptDate = kept;
    }
    if (has && m_keptDate.isValid()) {
        m_edit->setDate(m_keptDate);
        m_keptDate = QDate();
    }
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
    if (!groups || !picker || !educations || !specialities || !roads || !number || !male || !female)
        return true;

    fillGroups(0);
    m_specialities.clear();
    loadLeafSpecialities(true, m_specialities);
    for (const CSpecRec& s : m_specialities)
        specialities->addItem(toQString(s.speciality), 1, toQString(s.speciality));
    for (int id : kEducationTexts)
        educations->addItem(loadLangString(id));
    picker->setHasDate(true);
    picker->setDate(QDate::currentDate());
    male->setChecked(true);
    for (const CRoadRec& road : roadTable())
        roads->addItem(toQString(road.name));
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
        loadStudentById(studentId, m_stored);
        surnameText = toQString(m_stored.Surname);
        nameText = toQString(m_stored.Name);
        patronymicText = toQString(m_stored.Patronymic);
        (m_stored.Sex ? male : female)->setChecked(true);
        educations->setCurrentIndex(educationIndex(m_stored.Education, *educations));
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
            picker->setHasDate(false);
        }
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
    number->setMaxLength(8);
    if (auto* e = control<QLineEdit>(kSurname))
        e->setText(surnameText);
    if (auto* e = control<QLineEdit>(kName))
        e->setText(nameText);
    if (auto* e = control<QLineEdit>(kPatronymic))
        e->setText(patronymicText);
    number->setText(numberText);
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
    groups->clear();
    std::vector<CGroupRec> tree;
    loadGroupsTree(tree);
    for (const CGroupRec& g : tree)
        groups->addItem(toQString(shownGroup(g.name)), g.id);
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
    if (!hasNonBlank(nameText) || !hasNonBlank(surnameText) || !hasNonBlank(patronymicText) || chosen < 0 ||
        chosen >= static_cast<int>(m_specialities.size())) {
        messageBox(kTextNamesMissing, MB_OK | MB_ICONINFORMATION);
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
        groupName = groups->currentText();
        rec.Cluster = storedGroup(fromQString(groupName));
        groupId = groups->currentData().toInt();
    } else {
        rec.Cluster = editMode ? m_stored.Cluster : std::string();
        groupName = toQString(shownGroup(rec.Cluster));
    }
    const int educationRow = educations->currentIndex();
    if (editMode && educationRow == m_initialEducation) {
        // left as shown: the stored form stays, also one an earlier version stored
        rec.Education = m_stored.Education;
        education = educationRow >= 0 ? educations->currentText() : toQString(rec.Education);
    } else if (educationRow >= 0 && educationRow < static_cast<int>(std::size(kEducationStored))) {
        education = educations->currentText();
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
    const std::string inn = roadCodeFromName(fromQString(roads->currentText())) + fromQString(numberText);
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
    int rc = RC_DB_ERROR;
    if (editMode) {
        rec.Pupil_ID = studentId;
        rc = storeStudentInGroup(rec, groupId);
    } else if (studentSpecialityExists(rec) && !studentExistsInSpeciality(rec)) {
        rec.Pupil_ID = 0;
        rc = storeStudentInGroup(rec, groupId);
        if (rc == RC_OK)
            studentId = rec.Pupil_ID;
    }
    if (rc == RC_NOT_FOUND || rc == RC_NOT_ALLOWED) {
        // not into a group that is no longer as chosen: the groups as they are now, to choose again
        groupsChangedElsewhere();
        if (rc == RC_NOT_FOUND)
            messageBox(formatLangText(loadLangString(kTextGroupChanged), groupName), MB_OK | MB_ICONWARNING);
        else
            langMessageBox(kTextGroupHasSubgroups, MB_OK | MB_ICONWARNING);
        fillGroups(groupId);
        return;
    }
    if (rc != RC_OK) {
        langMessageBox(kTextNotStored, MB_OK | MB_ICONWARNING);
        return;
    }
    done(IDOK);
}
