// Every name the program makes from a language text (a fast ticket's, a new section's, speciality's,
// group's or kit's, a control ticket's prefix) is stored as a person reads it, in every language: a
// letter 1251 lacks as its plain letter, never as "?". The expected names are written out here, not
// made by the program's own functions.

#include "ShellDbFixture.h"

#include "data/Card.h"
#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/Group.h"
#include "data/Instructor.h"
#include "data/Section.h"
#include "data/Speciality.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/ShellHooks.h"

#include <mysql++.h>

#include <string>

namespace {

class DefaultNamesTest : public ShellDbTest {
protected:
    void TearDown() override
    {
        resetDataHooks();
        ShellDbTest::TearDown();
    }
    static std::string storedText(const std::string& select)
    {
        const mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
        return r.empty() || r[0][0].is_null() ? std::string("<none>") : std::string(r[0][0].data(), r[0][0].length());
    }
};

}  // namespace

TEST_F(DefaultNamesTest, EveryDefaultNameIsStoredAsShownInEveryLanguage)
{
    installShellDataHooks();  // the fast ticket's name comes through the data model's text hook
    for (const char* language : {"rus", "eng", "lat"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vez%1.lng").arg(QLatin1String(language)))));
        for (const char* table : {"bilet_rec", "groups_rec", "razdel_rec", "spec_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        execStatement("DELETE FROM kit_rec WHERE kit_name <> '__INITIAL_SET__'");

        // the speciality tree's new node (full name 507) and an unnamed one's short name (551)
        CSpecRec spec;
        spec.speciality = loadDefaultName1251(551);
        spec.spec_fullname = loadDefaultName1251(507);
        const unsigned kod = static_cast<unsigned>(insertSpeciality(spec));
        ASSERT_GT(kod, 0u);
        const std::string where = " WHERE kod = " + std::to_string(kod);

        const std::string ticketName = makeUniqueBiletCopyName(std::string(), static_cast<int>(kod));
        ASSERT_EQ(CInstructor::getInstance().createCard(ticketName, static_cast<int>(kod), false), 0);
        CBiletRec ticket;
        ASSERT_EQ(CInstructor::getInstance().getCardInfo(ticket), 0);

        CRazdelRec section;
        section.razdel = fromQString(loadDefaultName(507));
        section.id_parent = -1;
        int sectionId = 0;
        ASSERT_EQ(insertSection(section, sectionId), 0);

        CGroupRec group;
        group.name = loadDefaultName1251(507);
        const int groupId = insertGroup(group);
        ASSERT_GT(groupId, 0);

        const int kitId = CInstructor::getInstance().createKit(fromQString(loadDefaultName(549)));
        ASSERT_GT(kitId, 0);

        // the names as a person reads them in each language, a letter 1251 lacks as its plain one
        const bool lat = std::string(language) == "lat", eng = std::string(language) == "eng";
        const char* newItem = lat ? "Jauns elements" : eng ? "New item" : u8"Новый элемент";
        const struct {
            const char* what;
            const char* expected;
            std::string stored;
        } cases[] = {
            {"fast ticket", lat ? "Mana bilete(1)" : eng ? "My ticket(1)" : u8"Мой билет(1)",
             storedText("SELECT card_name FROM bilet_rec WHERE id = " + std::to_string(ticket.id))},
            {"speciality", newItem, storedText("SELECT spec_fullname FROM spec_rec" + where)},
            {"speciality's short name", lat ? "Bez nosaukuma" : eng ? "Unnamed" : u8"Без имени",
             storedText("SELECT speciality FROM spec_rec" + where)},
            {"section", newItem, storedText("SELECT razdel FROM razdel_rec WHERE id = " + std::to_string(sectionId))},
            {"group", newItem, storedText("SELECT gr_name FROM groups_rec WHERE gr_id = " + std::to_string(groupId))},
            {"kit", lat ? "Jauns komplekts" : eng ? "New kit" : u8"Новый набор",
             storedText("SELECT kit_name FROM kit_rec WHERE kit_id = " + std::to_string(kitId))},
            {"control ticket's prefix", lat ? "Kontr." : eng ? "Control" : u8"Контр.", loadDefaultName1251(149)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(toQString(c.stored), QString::fromUtf8(c.expected)) << "stored otherwise than a person reads it";
        }
    }
}
