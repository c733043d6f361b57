#pragma once

// The students database's filter state without widgets: the boxes, the two combos' choices, the
// filter the list is selected with, and which buttons are offered. Each event says what becomes of
// the list: nothing, emptied, or selected again with selection().

#include "data/ReportFilter.h"

#include <cstdint>
#include <string>

class CStudentsFilterState {
public:
    enum class ListAction { Keep, Clear, Reload };

    // The instructor's open speciality (short name; empty for none) starts the filter.
    explicit CStudentsFilterState(const std::string& openSpeciality = std::string());

    // ---- boxes and inputs ----
    bool allStudents() const { return m_allStudents; }
    bool dateRange() const { return m_dateRange; }
    bool attestation() const { return m_attestation; }
    bool simulator() const { return m_simulator; }
    const CReportFilterRec& filter() const { return m_filter; }
    bool filterChanged() const { return m_filterChanged; }

    // The filter the students are selected with: the defaults while every student is shown.
    CReportFilterRec selection() const;

    // ---- events; from and to are the pickers' dates at 00:00 local time ----
    void setRunKinds(bool attestation, bool simulator);
    // The open speciality is not among the students listed: the filter starts without one.
    void forgetSpeciality() { m_filter.speciality.clear(); }
    // A group (stored name; empty for the empty entry), a speciality or a text: the list is
    // selected again with the filter as it stands.
    ListAction chooseGroup(const std::string& storedGroup);
    ListAction chooseSpeciality(const std::string& speciality);
    ListAction applyText(const std::string& text);
    // Button 1128.
    ListAction applyFilters(std::int64_t from, std::int64_t to);
    ListAction clickAllStudents(bool checked);
    ListAction clickDateRange(bool checked, std::int64_t from, std::int64_t to);
    ListAction reset();

    // ---- what is offered ----
    bool resultsEnabled() const { return m_runKindButtons; }   // 1015
    bool customerEnabled() const { return m_runKindButtons; }  // 1016
    bool applyEnabled() const { return m_applyEnabled; }       // 1128
    bool resetEnabled() const { return m_resetEnabled; }       // 1129
    bool pickersEnabled() const { return m_dateRange; }

private:
    ListAction reloadAsItStands();

    bool m_allStudents = true;
    bool m_dateRange = false;
    bool m_attestation = false;
    bool m_simulator = false;
    bool m_runKindButtons = false;
    bool m_applyEnabled = false;
    bool m_resetEnabled = true;
    bool m_filterChanged = false;
    CReportFilterRec m_filter;
};
