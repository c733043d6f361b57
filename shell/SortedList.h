#pragma once

// The sort of the two ticket-list dialogs, which derive from it and keep their sort mode here.
// Qt-free. Names compare in natural order (textTokensLess), times and counts as numbers. The sort
// is a stable merge sort in every mode: natural order is no strict weak order, and equal keys keep
// the order the listing gave them. Which column gives which mode is each dialog's own rule.

#include "data/Records.h"
#include "data/TicketSort.h"

#include <vector>

class SortedList {
public:
    virtual ~SortedList() = default;

    int sortMode() const { return m_sortMode; }
    void setSortMode(int mode) { m_sortMode = mode; }

    // Sorts by the current mode; any other mode than TicketSortMode's leaves the order.
    void sort(std::vector<CBiletRec>& tickets) const { sort(m_sortMode, tickets); }
    static void sort(int mode, std::vector<CBiletRec>& tickets);

protected:
    int m_sortMode = kSortByName;
};
