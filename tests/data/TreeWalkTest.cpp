// The walks over the question bank read a whole subtree or ancestor chain in one statement: they
// must reach every level of a tree deeper than the server's default cap on recursion, and end on
// a parent chain that loops.

#include "data/DataCall.h"
#include "data/Section.h"
#include "data/Speciality.h"
#include "support/TestServer.h"

#include <set>
#include <string>
#include <vector>

using vez::test::DbTest;

namespace {

constexpr int kDepth = 1100;  // beyond the server's 1000 iterations

void insertNodes(const std::vector<std::pair<int, int>>& nodes)
{
    std::string values;
    for (const auto& [id, parent] : nodes)
        values += (values.empty() ? "(" : ",(") + sqlNumber(id) + ",'n'," + sqlNumber(parent) + ",1)";
    execStatement("INSERT INTO razdel_rec (id, razdel, id_parent, numb_vopr) VALUES " + values);
}

}  // namespace

class TreeWalkTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char* table : {"razdel_rec", "listquest_rec", "spec_rec", "bilet_rec", "bilet_razdel_rec"})
            execStatement(std::string("TRUNCATE TABLE ") + table);
        // a chain 1 <- 2 <- ... <- kDepth, and a loop 5001 <-> 5002 with 5003 below 5001
        std::vector<std::pair<int, int>> nodes{{1, -1}};
        for (int id = 2; id <= kDepth; ++id)
            nodes.emplace_back(id, id - 1);
        nodes.insert(nodes.end(), {{5001, 5002}, {5002, 5001}, {5003, 5001}});
        insertNodes(nodes);
        // speciality 7 lists the deepest node, speciality 8 the node below the loop
        execStatement("INSERT INTO spec_rec (speciality, kod) VALUES ('deep', 7), ('loop', 8)");
        execStatement("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (7, " + sqlNumber(kDepth) + "), (8, 5003)");
        // ticket 1 holds the top of the chain, ticket 2 a node of the loop
        execStatement("INSERT INTO bilet_rec (id, card_name, spec_id) VALUES (1, 'a', 7), (2, 'b', 8)");
        execStatement("INSERT INTO bilet_razdel_rec (bilet_id, razdel_id, vopr) VALUES (1, 1, '*'), (2, 5002, '*')");
    }
};

TEST_F(TreeWalkTest, SubtreesReachEveryLevelAndEndOnALoop)
{
    struct Case {
        int top;
        std::size_t size;
    };
    for (const Case& c : {Case{1, kDepth}, Case{kDepth - 1, 2}, Case{5001, 3}, Case{5002, 3}, Case{5003, 1}}) {
        std::set<int> ids;
        ASSERT_EQ(loadSectionSubtree(c.top, ids), 0) << c.top;
        EXPECT_EQ(ids.size(), c.size) << c.top;
        EXPECT_EQ(ids.count(c.top), 1u) << c.top;
    }
}

TEST_F(TreeWalkTest, AncestorsReachTheTopAndEndOnALoop)
{
    struct Case {
        int speciality;
        std::vector<int> first;  // the listed node and the nearest ancestors, in list order
        std::size_t size;
    };
    const Case cases[] = {
        {7, {kDepth, kDepth - 1, kDepth - 2}, kDepth},
        {8, {5003, 5001, 5002}, 3},
    };
    for (const Case& c : cases) {
        CSectionSelectRec request;
        request.mode = 5;
        request.specialityKod = c.speciality;
        std::vector<CRazdelRec> list;
        CSection selector;
        ASSERT_EQ(selector.selectSections(request, list), 0) << c.speciality;
        ASSERT_EQ(list.size(), c.size) << c.speciality;
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(list[i].id, c.first[i]) << c.speciality << " at " << i;
        if (c.speciality == 7) {
            EXPECT_EQ(list.back().id, 1) << "the chain's top comes last";
        }
    }
}

TEST_F(TreeWalkTest, TicketSpecialitiesSeeTheWholeSubtree)
{
    for (const auto& [ticket, kod] : {std::pair{1, 7u}, std::pair{2, 8u}}) {
        std::vector<CSpecRec> out;
        EXPECT_EQ(loadBiletSpecialities(ticket, out), 0) << ticket;
        ASSERT_EQ(out.size(), 1u) << ticket;
        EXPECT_EQ(out.front().kod, kod) << ticket;
    }
}
