#include "shell/StudyBook.h"

#include "platform/core/Cp1251.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "shell/HelpWindow.h"

#include <QApplication>

#include <utility>

namespace {

constexpr char kStartPage[] = "nachstr.html";
constexpr int kRussian = 1049;

struct TextPair {
    StudyBookText id;
    const char16_t* english;
    const char16_t* russian;
};

// Until the language libraries carry them, the window's texts live here and only here.
constexpr TextPair kTexts[] = {
    {StudyBookText::HelpFileMissing, u"The help file %1 cannot be opened.",
     u"Не удаётся открыть файл справки %1."},
    {StudyBookText::TopicMissing, u"The page %1 is not in the help file %2.",
     u"Страницы %1 нет в файле справки %2."},
};

// A help window never owns another: closing the first would take the second with it.
QWidget* ownerWindow()
{
    QWidget* active = QApplication::activeWindow();
    while (qobject_cast<CHelpWindow*>(active))
        active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    return active;
}

}  // namespace

CStudyBook::CStudyBook() : m_helpFile(getExeFolder() + "studybook.chm") {}

CStudyBook::CStudyBook(std::filesystem::path helpFile) : m_helpFile(std::move(helpFile)) {}

void CStudyBook::showTopic(int sectionId, int questionId, const std::string& topic)
{
    // A question's own help tag will be looked up here for ids of 1 and more.
    const std::string page = topic.empty() ? std::string(kStartPage) : topic;
    CHelpWindow* window = CHelpWindow::windowFor(m_helpFile, ownerWindow());
    window->showTopic(QString::fromStdU16String(cp1251ToUtf16(page)));
}

void closeAllHelpWindows()
{
    CHelpWindow::closeAll();
}

QString studyBookText(StudyBookText id)
{
    const bool russian = appGlobals().languageId == kRussian;
    for (const TextPair& text : kTexts) {
        if (text.id == id)
            return QString::fromUtf16(russian ? text.russian : text.english);
    }
    return {};
}
