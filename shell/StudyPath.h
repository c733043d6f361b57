#pragma once

// Where a study item's file lies. One resolver serves opening and deleting: a relative name joins
// the study folder (setting Learn; relative to the program folder when it is itself relative), an
// absolute one must begin with that folder, and the real path (links followed) must lie inside it.
// Names are used as they are; when the exact name does not exist, each part is matched without
// regard to case. Names are Windows-1251, as the tree file holds them.

#include <filesystem>
#include <string>

struct StudyPath {
    bool allowed = false;         // inside the study folder
    std::filesystem::path path;   // the file (its real path when it exists)
};

// The study folder as an absolute path.
std::filesystem::path studyFolder();
StudyPath resolveStudyPath(const std::string& name);

// Deletes the study file named so when it is allowed and a regular file. False when refused
// (outside the folder, a folder, a link that leads out); a missing file is no refusal.
bool deleteStudyFile(const std::string& name);
