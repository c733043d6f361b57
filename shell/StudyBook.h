#pragma once

// The study book: a compiled help file opened at a topic in our help window.

#include <QString>

class QObject;

#include <filesystem>
#include <functional>
#include <string>

class CStudyBook {
public:
    // "studybook.chm" in the program folder.
    CStudyBook();
    explicit CStudyBook(std::filesystem::path helpFile);

    // Opens the help file's window, owned by the active window, at the topic (1251 text:
    // "page.html" or "page.html#anchor"). An empty topic takes the question's stored help tag
    // (ids of 1 and more), else the start page. A missing or damaged file is said in a message
    // box (a missing study book as such) and opens no window. Without activate the window comes up behind the active one, which
    // keeps the keyboard. Whether the window opened.
    bool showTopic(int sectionId, int questionId, const std::string& topic, bool activate = true);

    const std::filesystem::path& helpFile() const { return m_helpFile; }

private:
    std::filesystem::path m_helpFile;
};

// The study book of the training centre, which the program does not ship: the file that the setting
// Paths/Studybook names (a relative name lies in the program folder), or "studybook.chm" in the
// program folder while the setting names none (empty or "NOT_SET").
std::filesystem::path studyBookFile();
// Whether that file is there; its commands are offered only then.
bool studyBookPresent();
// Calls changed whenever the study book may have come or gone (its folder or the file changed), so
// that what offers it without a menu opening first, the tool bar's button, follows the file too.
// The watch lives as long as context.
void watchStudyBook(QObject* context, std::function<void()> changed);

// The help file about the program: help/vezhelp.chm in the program folder.
std::filesystem::path programHelpFile();

// Closes every help window of the program but the one of the help file about the program.
void closeAllHelpWindows();

// Texts the help window shows, from the language library in use.
enum class StudyBookText {
    HelpFileMissing = 901,  // first the help file
    TopicMissing = 902,     // first the topic, then the help file
    HelpFileDamaged = 1403, // the help file
    StudyBookMissing = 3260, // the study book's file
};
QString studyBookText(StudyBookText id, const QString& first, const QString& second = QString());
