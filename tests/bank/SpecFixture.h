#pragma once

// Tests of the speciality tree and dialogs against the test server: no speciality, student,
// ticket or section list before every test, nobody logged in, no speciality open.

#include "SectionDbFixture.h"

#include "bank/TreeCtrlSpec.h"
#include "bank/AddSpeciality.h"
#include "bank/PropertSpec.h"
#include "bank/SpecialityDlg.h"
#include "data/Speciality.h"
#include "shell/LangLibrary.h"
#include "support/TestServer.h"

#include <QLineEdit>

#include <string>
#include <vector>

class SpecTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        SectionDbTest::SetUp();
        for (const char* table : {"spec_rec", "users"})
            dbConnection().query(std::string("DELETE FROM ") + table).execute();
        registerSpecialityControls();
        CInstructor::getInstance().openSpeciality(-1);
    }
    void TearDown() override
    {
        vez::test::TestServer::instance().adminSql("DROP TRIGGER IF EXISTS vezdm_db.spec_refuse;");
        CInstructor::getInstance().openSpeciality(-1);
        SectionDbTest::TearDown();
    }

    // A stored speciality (names in UTF-8); its kod.
    static unsigned addSpec(const char* shortName, const char* fullName, int parent = 0, unsigned kod = 0)
    {
        mysqlpp::Query q = dbConnection().query();
        q << "INSERT INTO spec_rec (" << (kod ? "kod, " : "") << "speciality, spec_fullname, parent_id) VALUES (";
        if (kod)
            q << kod << ", ";
        q << mysqlpp::quote << utf8ToCp1251(shortName) << ", " << mysqlpp::quote << utf8ToCp1251(fullName) << ", "
          << parent << ")";
        q.execute();
        return kod ? kod : static_cast<unsigned>(q.insert_id());
    }

    static CSpecRec stored(unsigned kod)
    {
        CSpecRec r;
        EXPECT_EQ(findSpecialityByKod(static_cast<int>(kod), r), 0) << kod;
        return r;
    }
    static std::string shortOf(unsigned kod) { return cp1251ToUtf8(stored(kod).speciality); }
    static std::string fullOf(unsigned kod) { return cp1251ToUtf8(stored(kod).spec_fullname); }
    static long specCount()
    {
        return long(dbConnection().query("SELECT COUNT(*) FROM spec_rec").store()[0][0]);
    }

    // A record as the tree keeps it (names in UTF-8).
    static CSpecRec rec(unsigned kod, const char* fullName, int parent = 0, const char* shortName = "")
    {
        CSpecRec r;
        r.kod = kod;
        r.spec_fullname = utf8ToCp1251(fullName);
        r.speciality = utf8ToCp1251(shortName);
        r.parent_id = parent;
        return r;
    }

    // The tree's captions, depth first, each indented by its depth.
    static QString shape(CTreeCtrlSpec& tree) { return captions(tree.invisibleRootItem()); }

    static QTreeWidgetItem* itemNamed(CTreeCtrlSpec& tree, const char* caption)
    {
        for (QTreeWidgetItem* item : tree.itemsInOrder())
            if (item->text(0) == QString::fromUtf8(caption))
                return item;
        return nullptr;
    }

    static QString text(int id) { return loadLangString(id); }

    // A stored update of the speciality kod is refused by the server from now on.
    static void refuseUpdateOf(unsigned kod)
    {
        vez::test::TestServer::instance().adminSql(
            "CREATE TRIGGER vezdm_db.spec_refuse BEFORE UPDATE ON vezdm_db.spec_rec FOR EACH ROW "
            "SET NEW.speciality = IF(OLD.kod = " + std::to_string(kod) + ", NULL, NEW.speciality)");
    }

    static void fill(QDialog& d, int id, const char* text)
    {
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("c%1").arg(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromUtf8(text));
    }

    // The property dialog answers with these names and OK (it may stay open: then Cancel).
    static void answerNames(const char* shortName, const char* fullName)
    {
        modal::queueAnswer(modal::Answer::action(QStringLiteral("107"), [=](QDialog& d) {
            fill(d, 1004, shortName);
            fill(d, 1005, fullName);
            click(d, 1);
            if (d.isVisible())
                d.done(IDCANCEL);
        }));
    }
};
