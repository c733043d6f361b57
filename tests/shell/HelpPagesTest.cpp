// The pages of the built help file name only what the program shows. The pages mark a name of a
// menu entry, a button, a field or a check box as <b>…</b> (a menu path as <b>Menu → Entry</b>) and
// a window's title or a message as «…»; every such name must be one of the program's texts (the
// Russian language texts, the entries of its menus, the buttons of the file dialogs it shows), so a
// renamed command breaks this test rather than the page.

#include "platform/qt/ChmFile.h"
#include "shell/HelpWindow.h"
#include "shell/StudyBook.h"
#include "shell/VEZFileDlg.h"

#include "LangFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextDocumentFragment>

#include <algorithm>
#include <map>

#include <vector>

namespace {

const QString kArrow = QStringLiteral("→");

// A piece of a page as the reader sees it: no tags, entities decoded, blanks and line ends as one blank.
QString readerText(const QString& html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

// A text as the program shows it: without the marks of the shortcut letters and the quotes that
// keep a text's blanks in the language file.
QString shownText(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            if (text[i + 1] == u'&')
                out += u'&';
            ++i;
            if (text[i] != u'&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out.simplified();
}

// Names windows show, and the formats of names they compose from a text and a value.
class ShownNames {
public:
    bool isName(const QString& name) const
    {
        if (m_names.contains(name))
            return true;
        for (const QRegularExpression& format : m_formats)
            if (format.match(name).hasMatch())
                return true;
        return false;
    }

protected:
    // The open and save file dialogs' buttons (and labels) as they show in the language in use.
    void addFileDialogNames(bool labels)
    {
        for (const bool open : {true, false}) {
            CVEZFileDlg dialog(open, QStringLiteral("7z"), QString(), 0, QStringLiteral("7-zip archive (*.7z)|*.7z||"));
            for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
                m_names.insert(shownText(b->text()));
            if (labels)
                for (const QLabel* l : dialog.findChildren<QLabel*>())
                    m_names.insert(shownText(l->text()));
        }
    }

    QSet<QString> m_names;
    QList<QRegularExpression> m_formats;
};

class ProgramTexts : public ShownNames {
public:
    ProgramTexts()
    {
        readLanguageTexts(QStringLiteral(VEZ_SOURCE_DIR "/resources/texts/rus.txt"));
        const QStringList menus = {"116", "128", "133", "139", "164", "167", "241"};
        for (const QString& menu : menus)
            readMenu(QStringLiteral(VEZ_SOURCE_DIR "/resources/language/menu/%1.json").arg(menu));
        // the tickets window's kit menu shows the tree menu's entries by their first word
        for (const QStringList& path : m_menuPaths)
            if (path.size() == 2 && path.front() == m_texts.value("133.tree"))
                m_names.insert(path.back().section(QRegularExpression(QStringLiteral("[ ,\\t]")), 0, 0));
    }

    // Texts of the file dialogs as they show with the language in use.
    void addFileDialogTexts() { addFileDialogNames(true); }

    // A path of menu titles and entries from a menu bar's title down, as the page writes it.
    bool isMenuPath(const QStringList& steps) const
    {
        for (const QStringList& path : m_menuPaths)
            if (path.size() >= steps.size() && path.mid(0, steps.size()) == steps && path.size() == steps.size())
                return true;
        return false;
    }

    int count() const { return int(m_names.size()); }

private:
    void readLanguageTexts(const QString& file)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        static const QRegularExpression slot(QStringLiteral("%\\d+%"));
        for (const QString& line : lines) {
            if (line.startsWith(u'#') || !line.contains(QStringLiteral(" = ")))
                continue;
            const QString key = line.section(QStringLiteral(" = "), 0, 0).trimmed();
            const QString text = shownText(line.section(QStringLiteral(" = "), 1));
            m_texts.insert(key, text);
            m_names.insert(text);
            if (text.contains(slot)) {
                QStringList pieces = text.split(slot);
                for (QString& piece : pieces)
                    piece = QRegularExpression::escape(piece);
                m_formats.append(QRegularExpression(QStringLiteral("^") + pieces.join(QStringLiteral(".+")) + QStringLiteral("$")));
            }
        }
    }

    QString entryText(const QJsonObject& entry) const
    {
        const QString text = entry.value("text").toString();
        return text.startsWith(u'@') ? m_texts.value(text.mid(1)) : shownText(text);
    }

    void readEntries(const QJsonArray& entries, QStringList path)
    {
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            if (entry.value("separator").toBool())
                continue;
            QStringList here = path;
            here.append(entryText(entry));
            m_names.insert(here.back());
            m_menuPaths.push_back(here);
            readEntries(entry.value("items").toArray(), here);
        }
    }

    void readMenu(const QString& file)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QJsonDocument menu = QJsonDocument::fromJson(f.readAll());
        ASSERT_TRUE(menu.isObject()) << file.toStdString();
        readEntries(menu.object().value("items").toArray(), {});
    }

    QMap<QString, QString> m_texts;
    std::vector<QStringList> m_menuPaths;
};

// The windows a page describes: its dialogs (layout numbers), its menus (menu resources: entries
// and paths), the kit menu that shows the tree menu's entries by their first word, the file
// dialog, and texts the windows show from code (titles, messages, box buttons) by number.
struct PageWindows {
    const char* page;
    std::vector<int> dialogs;
    std::vector<int> menus;
    std::vector<const char*> texts;
    bool fileDialog = false;
    bool kitMenu = false;
};

// The names the windows of one page show, read from the layouts, menus and Russian texts.
class WindowTexts : public ShownNames {
public:
    explicit WindowTexts(const PageWindows& windows)
    {
        readTexts();
        for (int dialog : windows.dialogs)
            readDialog(dialog);
        for (int menu : windows.menus)
            readMenu(menu, windows.kitMenu);
        for (const char* key : windows.texts) {
            EXPECT_TRUE(m_texts.contains(key)) << key;
            addText(m_texts.value(key));
        }
        if (windows.fileDialog)
            addFileDialogNames(false);
    }

    bool isMenuPath(const QStringList& steps) const
    {
        return std::find(m_paths.begin(), m_paths.end(), steps) != m_paths.end();
    }

private:
    void readTexts()
    {
        QFile f(QStringLiteral(VEZ_SOURCE_DIR "/resources/texts/rus.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (!line.startsWith(u'#') && line.contains(QStringLiteral(" = ")))
                m_texts.insert(line.section(QStringLiteral(" = "), 0, 0).trimmed(),
                               shownText(line.section(QStringLiteral(" = "), 1)));
    }
    void addText(const QString& text)
    {
        m_names.insert(text);
        static const QRegularExpression slot(QStringLiteral("%\\d+%"));
        if (text.contains(slot)) {
            QStringList pieces = text.split(slot);
            for (QString& piece : pieces)
                piece = QRegularExpression::escape(piece);
            m_formats.append(QRegularExpression(QStringLiteral("^") + pieces.join(QStringLiteral(".+")) + QStringLiteral("$")));
        }
    }
    void readDialog(int number)
    {
        QFile f(QStringLiteral(VEZ_SOURCE_DIR "/resources/language/dialog/%1.ui").arg(number));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << number;
        static const QRegularExpression key(QStringLiteral("<string>@([^<]+)</string>"));
        const QString ui = QString::fromUtf8(f.readAll());
        for (auto it = key.globalMatch(ui); it.hasNext();)
            addText(m_texts.value(it.next().captured(1)));
    }
    void readEntries(const QJsonArray& entries, const QStringList& path, bool kitMenu)
    {
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            if (entry.value("separator").toBool())
                continue;
            const QString raw = entry.value("text").toString();
            QStringList here = path;
            here.append(raw.startsWith(u'@') ? m_texts.value(raw.mid(1)) : shownText(raw));
            m_names.insert(here.back());
            m_paths.push_back(here);
            if (kitMenu && here.size() == 2)
                m_names.insert(here.back().section(QRegularExpression(QStringLiteral("[ ,\\t]")), 0, 0));
            readEntries(entry.value("items").toArray(), here, kitMenu);
        }
    }
    void readMenu(int number, bool kitMenu)
    {
        QFile f(QStringLiteral(VEZ_SOURCE_DIR "/resources/language/menu/%1.json").arg(number));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << number;
        readEntries(QJsonDocument::fromJson(f.readAll()).object().value("items").toArray(), {}, kitMenu);
    }

    QMap<QString, QString> m_texts;
    std::vector<QStringList> m_paths;
};

// What a page says: the names it marks (<b>…</b>, split at the arrows of a menu path) and the
// titles and messages it quotes («…»), as the help window reads the built file.
struct PageNames {
    std::vector<QStringList> bold;
    QStringList quoted;
};

PageNames namesOfPage(const QString& object)
{
    PageNames names;
    const HelpObject page = readHelpObject(programHelpFile(), object);
    EXPECT_EQ(page.status, HelpObject::Read) << object.toStdString();
    QString html = decodeHelpPage(page.bytes);
    html = html.mid(html.indexOf(QStringLiteral("<body")));
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression quoted(QStringLiteral("«([^»]*)»"));
    for (auto it = bold.globalMatch(html); it.hasNext();) {
        QStringList steps;
        for (const QString& step : readerText(it.next().captured(1)).split(kArrow))
            steps.append(step.trimmed());
        names.bold.push_back(steps);
    }
    const QString text = readerText(html);
    for (auto it = quoted.globalMatch(text); it.hasNext();)
        names.quoted.append(it.next().captured(1).simplified());
    return names;
}

// Every page and the windows it is about.
const std::vector<PageWindows>& pageWindows()
{
    static const std::vector<PageWindows> pages = {
        {"baza.html", {589}, {128}, {"163", "165", "171", "562"}, true},
        {"bilety.html", {131, 240, 601}, {128, 241, 133}, {"141", "151", "423", "548", "549", "550"}, false, true},
        {"book3.htm", {134, 149, 157}, {133}, {}},
        {"nachstr.html", {141, 212}, {128, 139}, {"3020", "3021"}},
        {"nastroiki.html", {108, 233, 234, 377, 379, 390, 391, 602}, {128}, {"330", "340", "560", "572"}},
        {"pechat.html", {169, 201, 207, 213, 228, 394, 559}, {139}, {}, true},
        {"razdely.html", {134, 141, 155, 157, 250, 389, 396, 7100}, {128, 133, 139, 164},
         {"142", "161", "423", "2303"}},
        {"rezhimy.html", {130, 166, 168, 201, 213, 379}, {128, 167}, {"160", "560", "561"}},
        {"rezultaty.html", {169, 201, 207, 228, 238, 394}, {128}, {"426"}},
        {"spec.html", {107, 149, 150}, {128, 133}, {"363", "560", "561"}},
        {"uchaschiesya.html", {130, 165, 169, 383, 385, 386, 600}, {128, 133}, {"204", "306", "307", "551"}},
        {"vhod.html", {212, 234}, {128}, {"160", "329", "332", "345", "560", "561"}},
    };
    return pages;
}

// Names a page must give: the commands of its windows it describes.
const std::map<QString, QStringList>& requiredNames()
{
    static const std::map<QString, QStringList> names = {
        {"book3.htm", {QString::fromUtf8("Печать..."), QString::fromUtf8("Сохранить дерево как...")}},
        {"uchaschiesya.html", {QString::fromUtf8("Печать...")}},
        {"bilety.html", {QString::fromUtf8("Набор"), QString::fromUtf8("Билет → Билеты..."),
                         QString::fromUtf8("Билет → Билеты тренажёра...")}},
        {"razdely.html", {QString::fromUtf8("Просмотр разделов"), QString::fromUtf8("Разделы → Все разделы..."),
                          QString::fromUtf8("Разделы → Разделы ситуаций..."), QString::fromUtf8("Разделы → Обычные разделы...")}},
        {"rezhimy.html", {QString::fromUtf8("Тест → Крупнее"), QString::fromUtf8("Тест → Мельче")}},
    };
    return names;
}

// The names of a page that its own windows do not show.
QStringList foreignNames(const PageNames& names, const WindowTexts& windows)
{
    QStringList foreign;
    for (const QStringList& steps : names.bold) {
        if (steps.size() > 1) {
            if (!windows.isMenuPath(steps))
                foreign << steps.join(QStringLiteral(" → "));
        } else if (!steps.front().isEmpty() && !windows.isName(steps.front())) {
            foreign << steps.front();
        }
    }
    for (const QString& name : names.quoted)
        if (!name.isEmpty() && !windows.isName(name))
            foreign << name;
    return foreign;
}

class HelpPagesTest : public LangTest {};

}  // namespace

// Each page names only what its own windows show, and names the commands of them it is about.
TEST_F(HelpPagesTest, EveryPageNamesWhatItsOwnWindowsShow)
{
    useLanguage("rus");
    const CChmFile help(programHelpFile());
    ASSERT_TRUE(help.isOpen());
    QSet<QString> described;
    for (const PageWindows& windows : pageWindows()) {
        SCOPED_TRACE(windows.page);
        described.insert(QString::fromLatin1(windows.page));
        const PageNames names = namesOfPage(QString::fromLatin1("/") + windows.page);
        const WindowTexts texts(windows);
        EXPECT_EQ(foreignNames(names, texts), QStringList());
        QStringList given;
        for (const QStringList& steps : names.bold)
            given << steps.join(QStringLiteral(" → "));
        if (const auto it = requiredNames().find(QString::fromLatin1(windows.page)); it != requiredNames().end())
            for (const QString& name : it->second)
                EXPECT_TRUE(given.contains(name)) << "the page does not describe " << name.toStdString();
    }
    // no page of the built file is left out of the table
    for (const QString& object : help.objects())
        if (object.endsWith(".html") || object.endsWith(".htm"))
            EXPECT_TRUE(described.contains(object.mid(object.lastIndexOf(u'/') + 1))) << object.toStdString();
}

// The check itself: a page that describes another window fails it, though every name it gives is
// one of the program's texts.
TEST_F(HelpPagesTest, APageDescribingAnotherWindowIsCaught)
{
    useLanguage("rus");
    const auto windowsOf = [](const char* page) {
        for (const PageWindows& w : pageWindows())
            if (QString::fromLatin1(w.page) == QString::fromLatin1(page))
                return w;
        return PageWindows{};
    };
    const WindowTexts tickets(windowsOf("bilety.html"));
    const WindowTexts sections(windowsOf("razdely.html"));
    // the question editor's button and menu, written into the tickets page
    const PageNames wrong = {{{QString::fromUtf8("Просмотр разделов")}, {QString::fromUtf8("Разделы"), QString::fromUtf8("Все разделы...")}},
                             {QString::fromUtf8("Свойства вопроса")}};
    EXPECT_EQ(foreignNames(wrong, tickets).size(), 3);
    EXPECT_EQ(foreignNames(wrong, sections), QStringList());
    ProgramTexts program;
    EXPECT_TRUE(program.isName(QString::fromUtf8("Просмотр разделов"))) << "the old check let it pass";
}

TEST_F(HelpPagesTest, EveryNameAPageQuotesIsOneTheProgramShows)
{
    useLanguage("rus");
    ProgramTexts program;
    program.addFileDialogTexts();
    ASSERT_GT(program.count(), 500);

    const std::filesystem::path file = programHelpFile();
    const CChmFile help(file);
    ASSERT_TRUE(help.isOpen()) << file.string();
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression quoted(QStringLiteral("«([^»]*)»"));
    int pages = 0;
    int names = 0;
    for (const QString& object : help.objects()) {
        if (!object.endsWith(".html") && !object.endsWith(".htm"))
            continue;
        ++pages;
        // read as the help window reads it
        const HelpObject page = readHelpObject(file, object);
        ASSERT_EQ(page.status, HelpObject::Read) << object.toStdString();
        QString html = decodeHelpPage(page.bytes);
        html = html.mid(html.indexOf(QStringLiteral("<body")));
        for (auto it = bold.globalMatch(html); it.hasNext();) {
            const QString name = readerText(it.next().captured(1));
            ++names;
            if (name.contains(kArrow)) {
                QStringList steps;
                for (const QString& step : name.split(kArrow))
                    steps.append(step.trimmed());
                EXPECT_TRUE(program.isMenuPath(steps)) << object.toStdString() << ": no menu path " << name.toStdString();
            } else {
                EXPECT_TRUE(program.isName(name)) << object.toStdString() << ": no such name " << name.toStdString();
            }
        }
        const QString text = readerText(html);
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1).simplified();
            ++names;
            EXPECT_TRUE(program.isName(name)) << object.toStdString() << ": no window or message " << name.toStdString();
        }
    }
    EXPECT_GE(pages, 12);
    EXPECT_GT(names, 200);
}

// The check itself: a renamed command, a window title or a menu path that is not the program's fails.
TEST_F(HelpPagesTest, NamesTheProgramDoesNotShowAreFound)
{
    ProgramTexts program;
    EXPECT_TRUE(program.isMenuPath({QString::fromUtf8("Инструктор"), QString::fromUtf8("Вход...")}));
    EXPECT_FALSE(program.isMenuPath({QString::fromUtf8("Инструктор"), QString::fromUtf8("Выход")}));
    EXPECT_FALSE(program.isMenuPath({QString::fromUtf8("Студент"), QString::fromUtf8("Вход...")}));
    EXPECT_TRUE(program.isName(QString::fromUtf8("Вход инструктора")));
    EXPECT_TRUE(program.isName(QString::fromUtf8("Протокол")));
    EXPECT_FALSE(program.isName(QString::fromUtf8("Подтвердить свой")));
    EXPECT_TRUE(program.isName(QString::fromUtf8("У вопроса 3 не задан правильный ответ.")));
    EXPECT_FALSE(program.isName(QString::fromUtf8("У вопроса не задан правильный ответ.")));
}

// The results page tells the remark typed in the results window from the one stored with a result.
TEST_F(HelpPagesTest, TheResultsPageSaysWhichRemarkIsStored)
{
    useLanguage("rus");
    const HelpObject page = readHelpObject(programHelpFile(), QStringLiteral("/rezultaty.html"));
    ASSERT_EQ(page.status, HelpObject::Read);
    const QString text = readerText(decodeHelpPage(page.bytes));
    const qsizetype list = text.indexOf(QStringLiteral("только в этот список, его печать и экспорт и не сохраняется"));
    const qsizetype stored = text.indexOf(QStringLiteral("Примечание сохраняется к результату в его протоколе"));
    EXPECT_GE(list, 0) << text.toStdString();
    EXPECT_GT(stored, list);
    EXPECT_GT(text.indexOf(QStringLiteral("Оценка и замечание..."), stored), stored);
}
