#pragma once

// The study book: a compiled help file opened at a topic in our help window.

#include <QString>

#include <filesystem>
#include <string>

class CStudyBook {
public:
    // "studybook.chm" in the program folder.
    CStudyBook();
    explicit CStudyBook(std::filesystem::path helpFile);

    // Opens the help file's window, owned by the active window, at the topic (1251 text:
    // "page.html" or "page.html#anchor"); an empty topic opens the start page.
    void showTopic(int sectionId, int questionId, const std::string& topic);

    const std::filesystem::path& helpFile() const { return m_helpFile; }

private:
    std::filesystem::path m_helpFile;
};

// Closes every help window of the program.
void closeAllHelpWindows();

// Texts the help window shows; %1 and %2 are filled in by the window.
enum class StudyBookText {
    HelpFileMissing,  // %1 the help file
    TopicMissing,     // %1 the topic, %2 the help file
};
QString studyBookText(StudyBookText id);
