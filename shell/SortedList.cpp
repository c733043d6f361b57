/*
 * Sorts ticket records in place by one of eight modes: speciality, name, time limit or question
 * count, each ascending or descending, with a stable merge sort.
 */
#include "shell/SortedList.h"

#include "platform/core/TextOrder.h"

namespace {

template <class Less>
void sortBy(std::vector<CBiletRec>& tickets, bool descending, Less less)
{
    // Descending swaps the comparison's arguments instead of reversing the result. Equal keys
    // therefore keep their listing order in both directions: two tickets with the same time limit
    // stay in the order they came.
    if (descending)
        stableMergeSort(tickets, [&](const CBiletRec& a, const CBiletRec& b) { return less(b, a); });
    else
        stableMergeSort(tickets, less);
}

}  // namespace

void SortedList::sort(int mode, std::vector<CBiletRec>& tickets)
{
    auto bySpeciality = [](const CBiletRec& a, const CBiletRec& b) { return textTokensLess(a.speciality, b.speciality); };
    auto byName = [](const CBiletRec& a, const CBiletRec& b) { return textTokensLess(a.card_name, b.card_name); };
    auto byTime = [](const CBiletRec& a, const CBiletRec& b) { return a.time_limit < b.time_limit; };
    auto byCount = [](const CBiletRec& a, const CBiletRec& b) { return a.count_vopr < b.count_vopr; };
    switch (mode) {
    case kSortBySpeciality: sortBy(tickets, false, bySpeciality); break;
    case kSortByName: sortBy(tickets, false, byName); break;
    case kSortByTimeLimit: sortBy(tickets, false, byTime); break;
    case kSortByQuestionCount: sortBy(tickets, false, byCount); break;
    case kSortBySpecialityDesc: sortBy(tickets, true, bySpeciality); break;
    case kSortByNameDesc: sortBy(tickets, true, byName); break;
    case kSortByTimeLimitDesc: sortBy(tickets, true, byTime); break;
    case kSortByQuestionCountDesc: sortBy(tickets, true, byCount); break;
    // An unknown mode leaves the vector untouched.
    default: break;
    }
}
