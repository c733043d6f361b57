#pragma once

// Shell tests against the test server: the built Russian language library in use (dialog layouts
// and texts), nobody logged in, no session, no frame hooks; afterwards the global connection is
// back on the test server whatever a test did to it.

#include "LangFixture.h"
#include "data/DbConnection.h"
#include "shell/DbReconnect.h"
#include "shell/VEZAdmin.h"
#include "support/TestServer.h"

#include "platform/qt/ModalSeam.h"

#include <QPushButton>

class ShellDbTest : public vez::test::DbTest {
protected:
    void SetUp() override
    {
        vez::test::DbTest::SetUp();
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));
        resourceSearch().setResourceLibrary(ResourceLibrary::load(builtLibrary(QStringLiteral("vezres.dll"))));
        VEZAdmin::getInstance().resetForTests();
        resetConnectionCheckHooks();
    }
    void TearDown() override
    {
        resetConnectionCheckHooks();
        VEZAdmin::getInstance().resetForTests();
        resourceSearch().reset();
        resetAppGlobals();
        if (CDbSettings::getInstance().server != "127.0.0.1" || !dbConnection().ping())
            vez::test::TestServer::instance().connectGlobal();
        vez::test::DbTest::TearDown();
    }

    // The connection lost: no connection object, the settings still valid for server.
    static void loseConnection(const std::string& server = "127.0.0.1")
    {
        dbConnection().close();
        setDbServer(server);
    }

    static void logInInstructor() { ASSERT_EQ(VEZAdmin::getInstance().checkAdminPassword("vez"), 0); }

    static void click(QDialog& d, int id)
    {
        auto* b = d.findChild<QPushButton*>(QStringLiteral("c%1").arg(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
};
