#pragma once

// The ticket editor against the test server: speciality 1 with section A (9 questions), inner
// section B over b1 (4) and b2 (3), and Big (60); a fresh ticket of speciality 1 open in the
// facade, the instructor logged in, and a form refreshed over it.

#include "SectionDbFixture.h"
#include "bank/AddBltFormView.h"
#include "data/Card.h"
#include "support/TestServer.h"

#include <QLineEdit>
#include <QRadioButton>

#include <memory>
#include "support_qt/TypedText.h"

class TicketEditorTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        SectionDbTest::SetUp();
        for (const char* table : {"spec_rec", "rand_info", "rand_set"})
            dbConnection().query(std::string("DELETE FROM ") + table).execute();
        dbConnection().query("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (1, 'S', 'Spec')").execute();
        a = addSection("A", -1, 0, 9, "_db");
        b = addSection("B", -1, 0, 0);
        b1 = addSection("b1", b, 1, 4, "_db");
        b2 = addSection("b2", b, 1, 3, "_db");
        big = addSection("Big", -1, 0, 60, "_db");
        for (int id : {a, b, b1, b2, big})
            dbConnection()
                .query("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (1, " + std::to_string(id) + ")")
                .execute();
        ASSERT_EQ(CInstructor::getInstance().createCard("T", 1, false), 0);
        instructor(true);  // the editor is the instructor's: nobody else may store a ticket
        form = std::make_unique<CAddBltFormView>();
        form->refresh();
    }
    void TearDown() override
    {
        form.reset();
        SectionDbTest::TearDown();
    }

    static int editState() { return CInstructor::getInstance().getCardEditState(); }

    QTreeWidgetItem* item(const char* name) { return findItem(*form->tree(), name); }
    std::string selector(const char* name)
    {
        return form->tree()->items().getSelection(form->tree()->recordIndex(item(name)));
    }
    // Selects the section and checks it as a click would.
    void check(const char* name)
    {
        QTreeWidgetItem* i = item(name);
        ASSERT_NE(i, nullptr) << name;
        form->tree()->setCurrentItem(i);
        form->tree()->clickCheck(i, false);
    }
    void select(const char* name) { form->tree()->setCurrentItem(item(name)); }
    void click(int id)
    {
        auto* b = qobject_cast<QAbstractButton*>(form->control(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
    // Types the text as the user would (the edit notice carries it).
    void type(int id, const QString& text)
    {
        auto* e = qobject_cast<QLineEdit*>(form->control(id));
        ASSERT_NE(e, nullptr) << id;
        vez::test::typeInto(*e, text);
    }
    QString text(int id) { return qobject_cast<QLineEdit*>(form->control(id))->text(); }
    void setName(const char* name) { type(CAddBltFormView::kName, QString::fromUtf8(name)); }

    static std::string query1(const std::string& sql)
    {
        mysqlpp::StoreQueryResult r = dbConnection().query(sql).store();
        return r.num_rows() > 0 && !r[0][0].is_null() ? std::string(r[0][0].data(), r[0][0].length()) : std::string();
    }
    static std::string rowsOf(int ticketId)
    {
        mysqlpp::StoreQueryResult r = dbConnection()
                                          .query("SELECT razdel_id, vopr FROM bilet_razdel_rec WHERE bilet_id = " +
                                                 std::to_string(ticketId) + " ORDER BY razdel_id")
                                          .store();
        std::string out;
        for (const auto& row : r)
            out += std::string(row[0].data(), row[0].length()) + "=" + std::string(row[1].data(), row[1].length()) + ";";
        return out;
    }
    static int openTicketId()
    {
        CBiletRec h;
        return CInstructor::getInstance().getCardInfo(h) == 0 ? h.id : 0;
    }

    int a = 0, b = 0, b1 = 0, b2 = 0, big = 0;
    std::unique_ptr<CAddBltFormView> form;
};

// Every insert into bilet_razdel_rec fails while the object lives.
struct RefusedSectionRows {
    RefusedSectionRows()
    {
        vez::test::TestServer::instance().adminSql(
            "USE vezdm_db;\nCREATE TRIGGER refuse_ticket_rows BEFORE INSERT ON bilet_razdel_rec FOR EACH ROW "
            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    }
    ~RefusedSectionRows()
    {
        vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_ticket_rows;\n");
    }
};
