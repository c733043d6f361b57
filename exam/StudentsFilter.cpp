/*
 * Holds a students filter dialog's choices in one filter record with flags, and answers each user
 * action with what the caller should do to the student list: reload, keep or clear it. A group,
 * speciality or text choice always reloads. The dates count only while the range box is checked.
 * Ticking all students wipes every other choice.
 */
#include "exam/StudentsFilter.h"

CStudentsFilterState::CStudentsFilterState(const std::string& openSpeciality)
{
    m_filter.speciality = openSpeciality;
}

CReportFilterRec CStudentsFilterState::selection() const
{
    // While all students is chosen, an empty record is returned, whatever the stored filter still
    // holds.
    return m_allStudents ? CReportFilterRec() : m_filter;
}

void CStudentsFilterState::setRunKinds(bool attestation, bool simulator)
{
    m_attestation = attestation;
    m_simulator = simulator;
    // Mode is 4 for both kinds, 1 for attestation only, 2 for simulator only and 0 for neither.
    m_filter.mode = attestation && simulator ? 4 : attestation ? 1 : simulator ? 2 : 0;
    m_runKindButtons = attestation || simulator;
}

CStudentsFilterState::ListAction CStudentsFilterState::reloadAsItStands()
{
    // a changed choice always shows what the filter now selects, every student when it is empty
    m_filterChanged = true;
    m_allStudents = false;
    return ListAction::Reload;
}

CStudentsFilterState::ListAction CStudentsFilterState::chooseGroup(const std::string& storedGroup)
{
    m_filter.group = storedGroup;
    return reloadAsItStands();
}

CStudentsFilterState::ListAction CStudentsFilterState::chooseSpeciality(const std::string& speciality)
{
    m_filter.speciality = speciality;
    return reloadAsItStands();
}

CStudentsFilterState::ListAction CStudentsFilterState::applyText(const std::string& text)
{
    m_filter.text = text;
    return reloadAsItStands();
}

CStudentsFilterState::ListAction CStudentsFilterState::applyFilters(std::int64_t from, std::int64_t to)
{
    if (m_dateRange) {
        m_filter.dateFrom = from;
        m_filter.dateTo = to;
        m_filterChanged = true;
    } else {
        // With the range off, the dates are zeroed. If no group, speciality or text is left, the
        // change flag drops, so Apply answers Keep.
        m_filter.dateFrom = m_filter.dateTo = 0;
        if (m_filter.group.empty() && m_filter.speciality.empty() && m_filter.text.empty())
            m_filterChanged = false;
    }
    if (!m_filterChanged)
        return ListAction::Keep;
    m_allStudents = false;
    return ListAction::Reload;
}

CStudentsFilterState::ListAction CStudentsFilterState::clickAllStudents(bool checked)
{
    m_allStudents = checked;
    if (!checked)
        return ListAction::Clear;
    m_dateRange = false;
    setRunKinds(false, false);
    m_applyEnabled = false;
    // Checking all students also drops the speciality the state opened with.
    m_filter = CReportFilterRec();
    return ListAction::Reload;
}

CStudentsFilterState::ListAction CStudentsFilterState::clickDateRange(bool checked, std::int64_t from, std::int64_t to)
{
    m_dateRange = checked;
    ListAction action = ListAction::Clear;
    if (checked) {
        m_allStudents = false;
    } else if (m_allStudents) {
        action = ListAction::Reload;
    } else if (applyFilters(from, to) == ListAction::Reload) {
        action = ListAction::Reload;
    }
    if (checked)
        m_applyEnabled = m_resetEnabled = true;
    else
        m_applyEnabled = false;
    return action;
}

CStudentsFilterState::ListAction CStudentsFilterState::reset()
{
    m_allStudents = false;
    setRunKinds(false, false);
    // The date-range box is left as it is, so Apply stays usable only while it is checked; Reset
    // is never disabled here.
    m_applyEnabled = m_dateRange;
    if (m_dateRange)
        m_resetEnabled = true;
    m_filterChanged = false;
    m_filter = CReportFilterRec();
    return ListAction::Clear;
}
