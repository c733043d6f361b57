#pragma once

// The program itself, in a process of its own, as a second workstation on this test's server: its
// settings point at the server, and a student with a personnel number has a ticket of three
// questions to sign in to.

#include "ExamFixture.h"

#include "data/DataCall.h"
#include "data/SessionFixture.h"
#include "data/SettingsStore.h"
#include "support/TestServer.h"
#include "support_qt/ScriptedProgram.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>

namespace examtest {

class SecondWorkstationTest : public ExamTest {
protected:
    void SetUp() override
    {
        ExamTest::SetUp();
        ASSERT_TRUE(vez.prepare());
        ASSERT_TRUE(vez.writeIni(QStringLiteral("127.0.0.1"), vez::test::TestServer::instance().port()));
        ASSERT_EQ(upsertKeyValue("db_version", "4"), 0);
        execStatement("DELETE FROM keyvalue_rec WHERE key_name = 'lang_id'");
        makeTicket(3, 3);
        execStatement("UPDATE users SET Inn = '0112345678' WHERE Pupil_ID = " + std::to_string(pupil));
        sesstest::resetServerClock();
    }

    vez::test::ScriptedProgram vez;
};

}  // namespace examtest
