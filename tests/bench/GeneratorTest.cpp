#include "bench/BenchServer.h"
#include "bench/Generator.h"

#include "data/DbConnection.h"
#include "data/Rating.h"

#include <gtest/gtest.h>
#include <mysql++.h>

#include <signal.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every generated table: its rows in the order a plain read returns them, hashed, and its
// definition with its next automatic id.
std::map<std::string, std::string> digest()
{
    std::map<std::string, std::string> out;
    mysqlpp::StoreQueryResult tables = dbConnection().query("SHOW TABLES").store();
    for (const mysqlpp::Row& table : tables) {
        const std::string name(table[0].data(), table[0].length());
        std::uint64_t hash = 1469598103934665603ull;
        long long rows = 0;
        mysqlpp::UseQueryResult r = dbConnection().query("SELECT * FROM `" + name + "`").use();
        while (mysqlpp::Row row = r.fetch_row()) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                for (std::size_t k = 0; k < row[i].length(); ++k)
                    hash = (hash ^ static_cast<unsigned char>(row[i].data()[k])) * 1099511628211ull;
                hash = (hash ^ (row[i].is_null() ? 0x100u : 0x200u)) * 1099511628211ull;
            }
            ++rows;
        }
        mysqlpp::StoreQueryResult create = dbConnection().query("SHOW CREATE TABLE `" + name + "`").store();
        out[name] = std::to_string(rows) + " rows, " + std::to_string(hash);
        // (the settings saved again take new automatic ids)
        if (name != "keyvalue_rec")
            out[name] += "\n" + std::string(create[0][1].data(), create[0][1].length());
    }
    return out;
}

long long countOf(const std::string& statement)
{
    mysqlpp::StoreQueryResult r = dbConnection().query(statement).store();
    return r[0][0];
}

// Empties the tables the generator fills, as a new database has them.
void emptyGenerated()
{
    dbConnection().query("SET SESSION foreign_key_checks = 0").execute();
    for (const char* table : {"razdel_rec", "file_info", "file_data", "spec_rec", "listquest_rec", "groups_rec",
                              "users", "bilet_rec", "bilet_razdel_rec", "time_rec", "kontr_rec", "wopr_rec",
                              "obuts_rec", "critical_complexity_rec"})
        dbConnection().query(std::string("TRUNCATE TABLE ") + table).execute();
    dbConnection().query("SET SESSION foreign_key_checks = 1").execute();
}

}  // namespace

// The rows and documents stored through several connections at once are those one connection
// stores in order: every row of a large table carries its own id, and a table without a key goes
// through one connection. The question documents keep their headers.
TEST(BenchGenerator, LanesStoreWhatOneConnectionStores)
{
    BenchServer server("");
    server.connectGlobal();
    BenchSizes sizes = BenchSizes::ofScale(0.01);
    sizes.answers = 60000;  // answers over several statements
    generateDatabase(server, sizes, false, 5);  // records over two lanes, documents over three
    const auto parallel = digest();
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM wopr_rec"), 60000);
    EXPECT_EQ(countOf("SELECT MAX(id) FROM wopr_rec"), 60000);
    EXPECT_GT(countOf("SELECT COUNT(*) FROM file_data"), 2000);
    // the constraints hold, as the program's own saves keep them
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM file_data d LEFT JOIN file_info i ON i.id = d.info_id WHERE i.id IS NULL"),
              0);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM wopr_rec a LEFT JOIN kontr_rec r ON r.id = a.id_kontr_rec WHERE r.id IS "
                      "NULL"),
              0);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM file_info q LEFT JOIN razdel_rec r ON r.id = q.razdel_id WHERE r.id IS "
                      "NULL"),
              0);
    EXPECT_EQ(countOf("SELECT @@SESSION.foreign_key_checks * 10 + @@SESSION.unique_checks"), 11);
    // the rating coefficients as the program takes them: each from 0 to 1
    CRatingCoefficients k;
    ASSERT_EQ(CRating().getCoefficients(k), 0);
    for (double value : {k.k_err, k.k_help, k.k_text, k.k_cod, k.k_book}) {
        EXPECT_GE(value, 0.0);
        EXPECT_LE(value, 1.0);
    }

    emptyGenerated();
    generateDatabase(server, sizes, false, 1);
    const auto serial = digest();
    ASSERT_EQ(parallel.size(), serial.size());
    for (const auto& [table, text] : serial)
        EXPECT_EQ(parallel.at(table), text) << table;
}

// Ctrl+C while the database is generated: the generation stops, the folder gets no marker, and a
// later run on the folder refuses it as unfinished rather than timing a part of the rows.
TEST(BenchGenerator, CtrlCLeavesNoFolderTakenAsComplete)
{
    char folder[] = "/tmp/vezbenchtest-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    struct Removed {
        const char* path;
        ~Removed()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } removed{folder};
    const BenchSizes sizes = BenchSizes::ofScale(0.01);
    {
        BenchServer server(folder);
        server.connectGlobal();
        server.stoppable(true);  // as prepareDatabase sets it: the key comes during the generation
        ::raise(SIGINT);
        try {
            prepareDatabase(server, sizes, "test");
            ADD_FAILURE() << "the generation went on";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("stopped"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(fs::path(folder) / "bench-scale"));
    {
        BenchServer server(folder);  // starts: the first one's server was stopped
        ASSERT_TRUE(server.reused());
        server.connectGlobal();
        try {
            prepareDatabase(server, sizes, "test");
            ADD_FAILURE() << "an unfinished database was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("unfinished"), std::string::npos) << e.what();
        }
    }
}
