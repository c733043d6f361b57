/*
 * Checks how SortedList orders tickets. In each mode, four tickets are sorted two ways: with the
 * static sort, and with an instance whose mode was set by setSortMode. The resulting ids must
 * match the expected order, ties must keep their input order, and unknown modes must leave the
 * list as it was. A second test feeds names that compare inconsistently and requires only that
 * each listed mode return a permutation of its input.
 */
#include "shell/SortedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

CBiletRec ticket(int id, std::string name, std::string speciality, int time, int count)
{
    CBiletRec r;
    r.id = id;
    r.card_name = std::move(name);
    r.speciality = std::move(speciality);
    r.time_limit = time;
    r.count_vopr = count;
    return r;
}

// Reduces tickets to their ids in order, so an expected order can be written as a short list such
// as {2, 4, 3, 1}.
std::vector<int> ids(const std::vector<CBiletRec>& tickets)
{
    std::vector<int> out;
    for (const CBiletRec& t : tickets)
        out.push_back(t.id);
    return out;
}

// Ids 1..4; two equal specialities, times and counts among them (ids 2 and 4 tie on each) so the
// table shows that ties keep their input order.
std::vector<CBiletRec> fourTickets()
{
    return {
        ticket(1, "Ticket 10", "Driver", 30, 20),
        ticket(2, "Ticket 2", "Assistant", 10, 5),
        ticket(3, "Ticket 1", "Conductor", 45, 30),
        ticket(4, "Ticket 3", "Assistant", 10, 5),
    };
}

struct ModeCase {
    int mode;
    std::vector<int> order;
};

}  // namespace

TEST(SortedList, EachModeSortsByItsKeyStably)
{
    // Descending modes also keep the tied ids 2 and 4 in input order: kSortBySpecialityDesc gives
    // Driver 1, Conductor 3, then Assistant 2 before Assistant 4.
    const ModeCase cases[] = {
        {kSortBySpeciality, {2, 4, 3, 1}},
        {kSortByName, {3, 2, 4, 1}},  // "Ticket 2" before "Ticket 10"
        {kSortByTimeLimit, {2, 4, 1, 3}},
        {kSortByQuestionCount, {2, 4, 1, 3}},
        {kSortBySpecialityDesc, {1, 3, 2, 4}},
        {kSortByNameDesc, {1, 4, 2, 3}},
        {kSortByTimeLimitDesc, {3, 1, 2, 4}},
        {kSortByQuestionCountDesc, {3, 1, 2, 4}},
        {0, {1, 2, 3, 4}},
        {9, {1, 2, 3, 4}},
        {-6, {1, 2, 3, 4}},
    };
    for (const ModeCase& c : cases) {
        std::vector<CBiletRec> tickets = fourTickets();
        SortedList::sort(c.mode, tickets);
        EXPECT_EQ(ids(tickets), c.order) << "mode " << c.mode;
        SortedList list;
        list.setSortMode(c.mode);
        tickets = fourTickets();
        list.sort(tickets);
        EXPECT_EQ(ids(tickets), c.order) << "mode " << c.mode << " (kept)";
    }
    // An empty vector must come through sorting still empty.
    std::vector<CBiletRec> none;
    SortedList::sort(kSortByName, none);
    EXPECT_TRUE(none.empty());
}

TEST(SortedList, NamesThatTieInconsistentlyStayAPermutationInEveryMode)
{
    // "12a" ties "12b", yet "12a" < "12a z" < "12b": no strict weak order
    const char* const names[] = {"12a", "12b", "12a z", "", "a b", "a-b", "\xc1\xe8\xeb\xe5\xf2 2", "Bilet 2",
                                 "\xe1\xe8\xeb\xe5\xf2 10", "12a", "02", "2", "z", "12b x"};
    std::vector<CBiletRec> tickets;
    int id = 0;
    for (const char* n : names) {
        ++id;
        tickets.push_back(ticket(id, n, n, id % 3, id % 4));
    }
    for (int mode : {5, 6, 7, 8, 14, 15, 16, 17}) {
        std::vector<CBiletRec> sorted = tickets;
        SortedList::sort(mode, sorted);
        std::vector<int> got = ids(sorted);
        // Sorting the ids makes the check ignore order, so only a lost or duplicated ticket fails
        // it, since the input ids already run 1 to 14 in order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, ids(tickets)) << "mode " << mode;
    }
}
