/*
 * Steps through group names, then student full names, keeping one position per list. Each call
 * returns at most one hit and moves past it.
 */
#include "exam/GroupFind.h"

#include "data/TextSearch.h"

#include <utility>

CGroupFinder::CGroupFinder(std::vector<CGroupRec> groups, std::vector<CUserRec> students)
    : m_groups(std::move(groups)), m_students(std::move(students))
{
}

void CGroupFinder::reset()
{
    m_groupPos = m_studentPos = 0;
    m_text.clear();
    m_started = false;
}

GroupFindHit CGroupFinder::step(const std::string& text, bool wholeWord, bool matchCase,
                                int (*lookUp)(const std::string&, void*), void* lookUpData)
{
    // A position left at its list's end wraps to the start here, so repeated calls cycle through
    // the matches.
    if (m_groupPos >= m_groups.size())
        m_groupPos = 0;
    if (m_studentPos >= m_students.size())
        m_studentPos = 0;
    // The first call, or a changed text, restarts both lists from their starts.
    if (!m_started || text != m_text) {
        m_groupPos = m_studentPos = 0;
        m_text = text;
        m_started = true;
    }
    const CStringSearcher searcher(wholeWord, matchCase, text);
    GroupFindHit hit;
    for (; m_groupPos < m_groups.size(); ++m_groupPos) {
        const CGroupRec& g = m_groups[m_groupPos];
        if (searcher.match(toDisplayGroupName(g.name))) {
            hit.kind = GroupFindHit::Group;
            hit.groupId = g.id;
            ++m_groupPos;
            return hit;
        }
    }
    for (; m_studentPos < m_students.size(); ++m_studentPos) {
        const CUserRec& s = m_students[m_studentPos];
        // A student is matched on name, patronymic and surname joined by single spaces.
        if (searcher.match(std::string(s.Name) + " " + std::string(s.Patronymic) + " " + std::string(s.Surname))) {
            hit.kind = GroupFindHit::Student;
            hit.studentId = s.Pupil_ID;
            // The group comes from the caller's lookup of the student's stored group name.
            hit.groupId = lookUp(std::string(s.Cluster), lookUpData);
            ++m_studentPos;
            return hit;
        }
    }
    // Nothing found returns kind None, with both positions at their ends.
    return hit;
}
