#include "shell/StudyBook.h"

#include "platform/core/ProgramFolder.h"
#include "platform/qt/TextCodec.h"
#include "shell/HelpWindow.h"
#include "shell/LangLibrary.h"

#include <QApplication>

#include <utility>

namespace {

constexpr char kStartPage[] = "nachstr.html";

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
    window->showTopic(toQString(page));
}

void closeAllHelpWindows()
{
    CHelpWindow::closeAll();
}

QString studyBookText(StudyBookText id, const QString& first, const QString& second)
{
    const QString format = loadLangString(static_cast<int>(id));
    return id == StudyBookText::TopicMissing ? formatLangText(format, first, second) : formatLangText(format, first);
}
