#pragma once

// Registers the examination's and the student register's windows (sign-in, examination window,
// protocols, students database, groups, reports) with the main frame's start-up.
void registerExamWindows();
