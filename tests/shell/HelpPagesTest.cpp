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

class ProgramTexts {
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
    void addFileDialogTexts()
    {
        for (const bool open : {true, false}) {
            CVEZFileDlg dialog(open, QStringLiteral("7z"), QString(), 0, QStringLiteral("7-zip archive (*.7z)|*.7z||"));
            for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
                m_names.insert(shownText(b->text()));
            for (const QLabel* l : dialog.findChildren<QLabel*>())
                m_names.insert(shownText(l->text()));
        }
    }

    bool isName(const QString& name) const
    {
        if (m_names.contains(name))
            return true;
        for (const QRegularExpression& format : m_formats)
            if (format.match(name).hasMatch())
                return true;
        return false;
    }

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
    QSet<QString> m_names;
    QList<QRegularExpression> m_formats;
    std::vector<QStringList> m_menuPaths;
};

class HelpPagesTest : public LangTest {};

}  // namespace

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
    EXPECT_TRUE(program.isName(QString::fromUtf8("Вход преподавателя")));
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
