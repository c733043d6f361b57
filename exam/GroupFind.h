#pragma once

// The groups dialog's find steps without widgets: groups first, then students, each list with its
// own position. A list whose position reached its end starts again at the next step, so a text
// that matches one group and two students gives the group, the first student, the group, the
// second student, and so on.

#include "data/Group.h"
#include "data/Records.h"

#include <cstddef>
#include <string>
#include <vector>

struct GroupFindHit {
    enum Kind { None, Group, Student } kind = None;
    int groupId = 0;    // the group to select (for a student: his group's, 0 when not found)
    int studentId = 0;  // the student found
};

class CGroupFinder {
public:
    CGroupFinder() = default;
    // groups with stored names; students as the student list gives them.
    CGroupFinder(std::vector<CGroupRec> groups, std::vector<CUserRec> students);

    // One step for text; a new text starts both lists again. lookUpGroup gives a stored group
    // name's gr_id (0 unknown).
    template <class LookUp>
    GroupFindHit next(const std::string& text, bool wholeWord, bool matchCase, LookUp lookUpGroup);

    void reset();

private:
    std::vector<CGroupRec> m_groups;
    std::vector<CUserRec> m_students;
    std::size_t m_groupPos = 0;
    std::size_t m_studentPos = 0;
    std::string m_text;
    bool m_started = false;

    GroupFindHit step(const std::string& text, bool wholeWord, bool matchCase, int (*)(const std::string&, void*),
                      void* lookUp);
};

template <class LookUp>
GroupFindHit CGroupFinder::next(const std::string& text, bool wholeWord, bool matchCase, LookUp lookUpGroup)
{
    return step(text, wholeWord, matchCase,
                [](const std::string& name, void* f) { return (*static_cast<LookUp*>(f))(name); }, &lookUpGroup);
}
