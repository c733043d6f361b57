/*
 * Checks that CStudentLock::isLocked over a list marks every student with a single statement.
 * Students locked by another connection or by this one come back true, and so does id 0. An empty
 * list gives an empty result.
 */
#include "data/StudentLock.h"

#include "StudentFixture.h"

using namespace studtest;
using vez::test::TestServer;

namespace {

class StudentLockList : public StudentDbTest {};

long long statementsSoFar()
{
    // Reads the session's Questions counter, which the server raises for each statement this
    // connection sends.
    mysqlpp::StoreQueryResult r = dbConnection().query("SHOW SESSION STATUS LIKE 'Questions'").store();
    return std::stoll(std::string(r[0][1].data(), r[0][1].length()));
}

}  // namespace

TEST_F(StudentLockList, MarksEveryRowOfALongListInOneStatement)
{
    std::vector<CUserRec> list(3000);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].Pupil_ID = static_cast<int>(i) + 1;
    list[5].Pupil_ID = 0;  // no student: locked, as in the one-student form

    auto other = TestServer::instance().secondConnection();
    for (int id : {7, 2500})
        other->query("SELECT GET_LOCK(" + sqlQuoted(studentLockName(id)) + ", 0)").store();
    CStudentLock mine;
    ASSERT_TRUE(mine.lock(list[8]));  // held here: not free either

    const long long before = statementsSoFar();
    const std::vector<bool> locked = mine.isLocked(list);
    EXPECT_EQ(statementsSoFar() - before, 3) << "the ping (a statement), the marking and the status read";
    ASSERT_EQ(locked.size(), list.size());
    std::vector<int> lockedIds;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (locked[i])
            lockedIds.push_back(list[i].Pupil_ID);
    // Id 0 comes from list[5], ids 7 and 2500 are locked by the second connection, and id 9 is
    // held by mine through list[8].
    EXPECT_EQ(lockedIds, (std::vector<int>{0, 7, 9, 2500}));
    for (const CUserRec& s : {list[6], list[7], list[8]})
        EXPECT_EQ(mine.isLocked(s), locked[static_cast<std::size_t>(s.Pupil_ID - 1)]) << s.Pupil_ID;
    mine.unlock(list[8]);

    EXPECT_TRUE(mine.isLocked(std::vector<CUserRec>()).empty());
}
