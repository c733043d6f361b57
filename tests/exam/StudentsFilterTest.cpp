/*
 * Drives CStudentsFilterState directly, with no window: each table case builds a fresh state whose
 * open speciality is "Spec", replays a history of calls, fires one event, and then compares the
 * returned list action, the all-students flag, the selection and the button enables against an
 * Expect row. The history's own returns are ignored, so only the event's action is checked. A
 * second test starts from a default state, narrows by group and text, clears both, and expects the
 * last clearing to reload with an empty selection.
 */
#include "exam/StudentsFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using Action = CStudentsFilterState::ListAction;

namespace {

// kFrom is earlier than kTo. Only applyFilters copies them into the selection's dateFrom and
// dateTo; clicking the period alone leaves both dates at 0.
constexpr std::int64_t kFrom = 1700000000;
constexpr std::int64_t kTo = 1700600000;

// One expected outcome per case; check compares both resultsEnabled and customerEnabled to
// results, so a case cannot expect the two to differ.
struct Expect {
    Action action;
    bool allStudents;
    int mode;
    std::string group, speciality, text;
    std::int64_t from, to;
    bool results, apply;  // 1015 and 1016 go together; 1128
};

// selection() is read once as a copy, and every field of that copy is compared, so a case pins
// down the whole filter and not only the part its event touched.
void check(const CStudentsFilterState& s, Action got, const Expect& e)
{
    EXPECT_EQ(got, e.action);
    EXPECT_EQ(s.allStudents(), e.allStudents);
    const CReportFilterRec f = s.selection();
    EXPECT_EQ(f.mode, e.mode);
    EXPECT_EQ(f.group, e.group);
    EXPECT_EQ(f.speciality, e.speciality);
    EXPECT_EQ(f.text, e.text);
    EXPECT_EQ(f.dateFrom, e.from);
    EXPECT_EQ(f.dateTo, e.to);
    EXPECT_EQ(s.resultsEnabled(), e.results);
    EXPECT_EQ(s.customerEnabled(), e.results);
    EXPECT_EQ(s.applyEnabled(), e.apply);
}

}  // namespace

TEST(StudentsFilter, EventsGiveTheSelectionTheListAndTheButtons)
{
    // The lambdas take auto&, so each one is a generic lambda bound to CStudentsFilterState& by
    // the std::function type.
    const struct {
        const char* what;
        std::function<Action(CStudentsFilterState&)> before;  // the state's history
        std::function<Action(CStudentsFilterState&)> event;
        Expect expect;
    } cases[] = {
        {"opening: every student, whatever the open speciality",
         [](auto&) { return Action::Keep; }, [](auto&) { return Action::Keep; },
         {Action::Keep, true, 0, "", "", "", 0, 0, false, false}},
        {"a group: the open speciality narrows it too",
         [](auto&) { return Action::Keep; }, [](auto& s) { return s.chooseGroup("G"); },
         {Action::Reload, false, 0, "G", "Spec", "", 0, 0, false, false}},
        {"the empty group entry still reloads with the filter as it stands",
         [](auto& s) { return s.chooseSpeciality(""); }, [](auto& s) { return s.chooseGroup(""); },
         {Action::Reload, false, 0, "", "", "", 0, 0, false, false}},
        {"a text", [](auto&) { return Action::Keep; }, [](auto& s) { return s.applyText("Iv"); },
         {Action::Reload, false, 0, "", "Spec", "Iv", 0, 0, false, false}},
        {"run kinds: both give 4 and offer the reports",
         [](auto& s) { return s.chooseGroup("G"); },
         [](auto& s) {
             // Both run kinds give mode 4 and "simulator alone" gives 2; in each case the results
             // and customer buttons are enabled while apply stays off.
             s.setRunKinds(true, true);
             return Action::Keep;
         },
         {Action::Keep, false, 4, "G", "Spec", "", 0, 0, true, false}},
        {"simulator alone gives 2", [](auto& s) { return s.chooseGroup("G"); },
         [](auto& s) {
             s.setRunKinds(false, true);
             return Action::Keep;
         },
         {Action::Keep, false, 2, "G", "Spec", "", 0, 0, true, false}},
        {"a period empties the list and offers apply", [](auto&) { return Action::Keep; },
         [](auto& s) { return s.clickDateRange(true, kFrom, kTo); },
         {Action::Clear, false, 0, "", "Spec", "", 0, 0, false, true}},
        {"apply with a period reloads with its days", [](auto& s) { return s.clickDateRange(true, kFrom, kTo); },
         [](auto& s) { return s.applyFilters(kFrom, kTo); },
         {Action::Reload, false, 0, "", "Spec", "", kFrom, kTo, false, true}},
        {"apply without a period or texts keeps the list",
         [](auto& s) {
             // The speciality is cleared first, so a later apply finds no period and no text to
             // narrow by and keeps the list.
             s.chooseSpeciality("");
             return s.clickAllStudents(false);
         },
         [](auto& s) { return s.applyFilters(kFrom, kTo); },
         {Action::Keep, false, 0, "", "", "", 0, 0, false, false}},
        {"the period off again with no choice made leaves the list empty",
         [](auto& s) { return s.clickDateRange(true, kFrom, kTo); },
         [](auto& s) { return s.clickDateRange(false, kFrom, kTo); },
         {Action::Clear, false, 0, "", "Spec", "", 0, 0, false, false}},
        {"the period off again after a choice applies the rest",
         [](auto& s) {
             s.chooseGroup("G");
             return s.clickDateRange(true, kFrom, kTo);
         },
         [](auto& s) { return s.clickDateRange(false, kFrom, kTo); },
         {Action::Reload, false, 0, "G", "Spec", "", 0, 0, false, false}},
        {"all students unticked: an empty list", [](auto&) { return Action::Keep; },
         [](auto& s) { return s.clickAllStudents(false); },
         {Action::Clear, false, 0, "", "Spec", "", 0, 0, false, false}},
        {"all students ticked: every filter goes",
         [](auto& s) {
             s.setRunKinds(true, false);
             // The period's click and the group choice both come before the tick; ticking all
             // students then drops the mode, group, speciality and dates back to empty or 0.
             s.clickDateRange(true, kFrom, kTo);
             return s.chooseGroup("G");
         },
         [](auto& s) { return s.clickAllStudents(true); },
         {Action::Reload, true, 0, "", "", "", 0, 0, false, false}},
        {"reset: empty list, every filter cleared",
         [](auto& s) {
             s.setRunKinds(true, false);
             return s.applyText("x");
         },
         [](auto& s) { return s.reset(); },
         {Action::Clear, false, 0, "", "", "", 0, 0, false, false}},
    };
    // Each case gets its own state, so no history leaks into the next case; SCOPED_TRACE puts the
    // case's text on every failure inside it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CStudentsFilterState s("Spec");
        c.before(s);
        const Action got = c.event(s);
        check(s, got, c.expect);
    }
}

TEST(StudentsFilter, ClearingTheLastFilterListsEveryone)
{
    // With no open speciality given, clearing the group and then the text leaves every field empty
    // and mode 0, and that last clearing still returns Reload.
    CStudentsFilterState s;
    s.chooseGroup("G");
    s.applyText("Iv");
    s.chooseGroup("");
    EXPECT_EQ(s.applyText(""), Action::Reload);
    const CReportFilterRec f = s.selection();
    EXPECT_TRUE(f.group.empty() && f.speciality.empty() && f.text.empty() && f.mode == 0);
}
