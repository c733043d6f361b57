#include "shell/LangDlg.h"

#include "platform/core/Globals.h"
#include "platform/qt/ResourceLibrary.h"
#include "shell/LangLibrary.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QStringList>

#include <optional>

namespace {

constexpr int kNames = 1011;
constexpr int kPaths = 1214;
constexpr int kUserLanguage = 1003;
constexpr int kMaxNameLength = 79;
constexpr int kTextNotStored = 2201;
constexpr int kTextRussian = 2781;  // then English, Latvian

// The language of a locale name such as "lv_LV.UTF-8" or "ru"; nothing for the C and POSIX
// locales, which name no language of their own, or for no name at all.
std::optional<QLocale::Language> languageOfLocaleName(const QString& name)
{
    QString bare = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).trimmed();
    if (bare.isEmpty() || bare == QLatin1String("C") || bare == QLatin1String("POSIX"))
        return std::nullopt;
    const QLocale::Language language = QLocale(bare).language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return std::nullopt;
    return language;
}

// The user's language as the environment gives the language of his messages: the first of
// LC_ALL, LC_MESSAGES and LANG that is set. Under the C or POSIX locale (which the set-up may
// leave, and which none of them set also means) the first language of LANGUAGE that names one,
// else English, the language of that locale's own messages.
QLocale::Language userLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.isEmpty())
            continue;
        if (const auto language = languageOfLocaleName(value))
            return *language;
        break;
    }
    for (const QString& entry : qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (const auto language = languageOfLocaleName(entry))
            return *language;
    return QLocale::English;
}

// The user's language named in the interface's language; a language the libraries do not name
// goes by its own name.
QString systemLanguageName()
{
    const QLocale::Language language = userLanguage();
    int text = 0;
    switch (language) {
    case QLocale::Russian: text = kTextRussian; break;
    case QLocale::English: text = kTextRussian + 1; break;
    case QLocale::Latvian: text = kTextRussian + 2; break;
    default: break;
    }
    const QString name = text != 0 ? loadLangString(text) : QString();
    if (!name.isEmpty())
        return name;
    const QString native = QLocale(language).nativeLanguageName();
    return native.isEmpty() ? QLocale::languageToString(language) : native;
}

}  // namespace

CLangDlg::CLangDlg(QWidget* parent, const QString& folder)
    : CDialogBase(377, parent), m_folder(folder.isEmpty() ? languageFolder() : folder)
{
    if (auto* names = control<QComboBox>(kNames))
        connect(names, &QComboBox::currentIndexChanged, this, [this] { applySelection(); });
}

bool CLangDlg::OnInitDialog()
{
    auto* names = control<QComboBox>(kNames);
    auto* paths = control<QComboBox>(kPaths);
    if (!names || !paths)
        return false;
    const QStringList files = languageFiles(m_folder);
    if (files.isEmpty()) {
        langMessageBox(311, MB_ICONERROR);
        return false;
    }
    {
        const QSignalBlocker quiet(names);
        for (const QString& path : files) {
            const auto library = ResourceLibrary::load(path);
            const std::optional<int> id = library ? libraryLanguageId(*library, 49) : std::nullopt;
            if (!id)
                continue;
            names->addItem(languageName(*id).left(kMaxNameLength));
            paths->addItem(path, *id);
        }
    }
    if (auto* user = control<QLabel>(kUserLanguage))
        user->setText(systemLanguageName());

    const int stored = getLanguageId();
    int selection = -1;
    if (stored == -1) {
        selection = names->count() > 0 ? 0 : -1;
    } else {
        const QString prefix = languageName(stored);
        for (int i = 0; i < names->count() && selection < 0; ++i)
            if (names->itemText(i).startsWith(prefix, Qt::CaseInsensitive))
                selection = i;
    }
    {
        const QSignalBlocker quiet(names);
        names->setCurrentIndex(selection);
    }
    applySelection();
    return true;
}

void CLangDlg::applySelection()
{
    auto* names = control<QComboBox>(kNames);
    auto* paths = control<QComboBox>(kPaths);
    const int pos = names ? names->currentIndex() : -1;
    if (!paths || pos < 0 || pos >= paths->count()) {
        m_selectedPath.clear();
        m_selectedId = 0;
        return;
    }
    paths->setCurrentIndex(pos);
    m_selectedPath = paths->itemText(pos);
    m_selectedId = paths->itemData(pos).toInt();
}

void CLangDlg::OnOK()
{
    applySelection();
    if (store && m_selectedId != 0 && store(m_selectedId) != 0)
        return;
    CDialogBase::OnOK();
}

void chooseInterfaceLanguage(const QString& folder)
{
    CLangDlg dialog(nullptr, folder);
    bool changed = false;
    dialog.store = [&changed](int id) {
        if (id == getLanguageId())
            return 0;
        if (setLanguageId(id) != 0) {
            langMessageBox(kTextNotStored, MB_OK | MB_ICONERROR);
            return 1;
        }
        changed = true;
        return 0;
    };
    if (dialog.DoModal() != IDOK || !changed)
        return;
    const int chosen = dialog.selectedLanguageId();
    if (chosen != appGlobals().languageId)
        langMessageBoxIn(dialog.selectedPath(), 340, MB_OK | MB_ICONINFORMATION);  // in the language chosen
}
