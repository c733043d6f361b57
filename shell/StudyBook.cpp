#include "shell/StudyBook.h"

#include "data/QuestAttributes.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/ChmFile.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/HelpWindow.h"
#include "shell/LangLibrary.h"

#include <QApplication>
#include <QDialog>
#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QObject>
#include <QStringList>

#include <system_error>
#include <utility>

namespace {

constexpr char kStartPage[] = "nachstr.html";

// The window a help window belongs to: the outermost window of the active one. A help window
// never owns another (closing the first would take the second with it), and a dialog never owns
// one while the program's main window is there: the dialog's end would take the help with it.
QWidget* ownerWindow()
{
    QWidget* owner = QApplication::activeWindow();
    while (owner && (qobject_cast<CHelpWindow*>(owner) || owner->parentWidget()))
        owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
    if (owner && !qobject_cast<QDialog*>(owner))
        return owner;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible())
            return top;
    return owner;
}

}  // namespace

CStudyBook::CStudyBook() : m_helpFile(getExeFolder() + "studybook.chm") {}

CStudyBook::CStudyBook(std::filesystem::path helpFile) : m_helpFile(std::move(helpFile)) {}

bool CStudyBook::showTopic(int sectionId, int questionId, const std::string& topic, bool activate)
{
    std::string page = topic;
    if (page.empty() && sectionId >= 1 && questionId >= 1)
        loadHelpTag(sectionId, questionId, page);
    if (page.empty())
        page = kStartPage;

    // Said once in a box rather than in an empty window: no file, or one that cannot be read.
    const QString file = QString::fromStdString(m_helpFile.string());
    QString pagePath = toQString(page);
    pagePath.truncate(pagePath.indexOf(u'#') < 0 ? pagePath.size() : pagePath.indexOf(u'#'));
    const HelpObject::Status status = readHelpObject(m_helpFile, pagePath).status;
    if (status == HelpObject::NoFile || status == HelpObject::Damaged) {
        // the training centre's own book, which the program does not ship, is named as what it is
        const bool book = status == HelpObject::NoFile && m_helpFile == studyBookFile();
        const StudyBookText text = book ? StudyBookText::StudyBookMissing
                                   : status == HelpObject::NoFile ? StudyBookText::HelpFileMissing
                                                                  : StudyBookText::HelpFileDamaged;
        messageBox(studyBookText(text, file), MB_OK | MB_ICONERROR);
        return false;
    }
    CHelpWindow* window = CHelpWindow::windowFor(m_helpFile, ownerWindow());
    window->showTopic(toQString(page), activate);
    return true;
}

std::filesystem::path studyBookFile()
{
    const std::filesystem::path set = appGlobals().studybookFile;
    if (set.empty() || set.filename() == "NOT_SET")
        return CStudyBook().helpFile();
    return set.is_absolute() ? set : std::filesystem::path(getExeFolder()) / set;
}

bool studyBookPresent()
{
    std::error_code ec;
    return std::filesystem::is_regular_file(studyBookFile(), ec);
}

void watchStudyBook(QObject* context, std::function<void()> changed)
{
    auto* watcher = new QFileSystemWatcher(context);
    // the folder tells of a book copied in or taken away, the file of one written over; the
    // setting may name another file since the last look
    auto follow = [watcher] {
        const std::filesystem::path book = studyBookFile();
        QStringList paths{QString::fromStdString(book.parent_path().string())};
        if (studyBookPresent())
            paths << QString::fromStdString(book.string());
        QStringList watched = watcher->files() + watcher->directories();
        watched.sort();
        paths.sort();
        if (watched != paths) {
            if (!watched.isEmpty())
                watcher->removePaths(watched);
            watcher->addPaths(paths);
        }
    };
    follow();
    auto onChange = [follow, changed = std::move(changed)] {
        follow();
        changed();
    };
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher, onChange);
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, onChange);
}

std::filesystem::path programHelpFile()
{
    return getExeFolder() + "help/vezhelp.chm";
}

void closeAllHelpWindows()
{
    // the help about the program itself is no study book: it stays open
    const CHelpWindow* program = CHelpWindow::openWindowOf(programHelpFile());
    for (CHelpWindow* window : CHelpWindow::openWindows())
        if (window != program)
            window->close();
}

QString studyBookText(StudyBookText id, const QString& first, const QString& second)
{
    const QString format = loadLangString(static_cast<int>(id));
    return id == StudyBookText::TopicMissing ? formatLangText(format, first, second) : formatLangText(format, first);
}
