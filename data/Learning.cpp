/*
 * Records a learning run as an obuts_rec row tied to a CSession. start() inserts the row with the
 * server's current time as both the start and a provisional end one hour later, and stores the
 * returned key in id_. stop() then either stamps the real end or deletes rows for runs that are
 * too short. getInfo() reports the in-memory fields, and loadLearningRows() turns any
 * caller-supplied SELECT into records.
 */
#include "data/Learning.h"

#include "data/DataCall.h"
#include "data/ServerTime.h"
#include "data/Session.h"
#include "data/detail/SessionQuery.h"

#include <mysql++.h>


namespace {

// A NULL column becomes an empty string, not a failure.
std::string text(const mysqlpp::String& s)
{
    return s.is_null() ? std::string() : std::string(s.data(), s.length());
}

// Runs shorter than this are taken as a student passing through, not studying.
constexpr std::int32_t kShortestRun = 10;

}  // namespace

CLearning::CLearning(CSession* session) : session_(session)
{
}

CLearning::~CLearning() = default;

int CLearning::start(const CLearningTexts& texts)
{
    if (!session_)
        return RC_NOT_LOADED;
    return checkedCall([&] {
        const std::string statement = "INSERT INTO obuts_rec (id_time_rec, razdel, tonach, tokon) VALUES (" +
                                      sqlNumber(session_->getId()) + ", " + sqlQuoted(texts.first) + ", " +
                                      kSqlServerNow.text + ", " + kSqlServerNow.text + "+3600);";
        // start_ is read before the insert, so it can differ slightly from the tonach the server
        // stores.
        start_ = getServerTime();
        mysqlpp::SimpleResult r = dbConnection().query(statement).execute();
        id_ = static_cast<std::int32_t>(r.insert_id());
        section_ = texts.first;
        document_ = texts.second;
        return int(RC_OK);
    });
}

int CLearning::stop()
{
    // end_ is set even when the method then reports that there is no run.
    end_ = getServerTime();
    if (id_ < 1 || start_ <= 0)
        return RC_NOT_LOADED;
    // The subtraction is done on unsigned values, so the difference is defined even if the server
    // clock went back. For example, start 1000 and end 1005 give 5, so the row is deleted and
    // RC_NOT_LOADED is returned.
    const auto seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(end_) -
                                                   static_cast<std::uint32_t>(start_));
    if (seconds <= kShortestRun) {
        // The run is discarded; its row would otherwise keep the provisional hour and be reported.
        const int rc = checkedCall([&] {
            execStatement("DELETE FROM obuts_rec WHERE id = " + sqlNumber(id_) + ";");
            return int(RC_OK);
        });
        // A successful delete still reports RC_NOT_LOADED, and a failed delete passes on its own
        // error.
        return rc == RC_OK ? int(RC_NOT_LOADED) : rc;
    }
    return checkedCall([&] {
        execStatement("update obuts_rec set tokon=(unix_timestamp(now())) where id=" + sqlNumber(id_) + ";");
        return int(RC_OK);
    });
}

int CLearning::getInfo(CObutsRec& out) const
{
    if (id_ < 1)
        return RC_NOT_LOADED;
    out.id = id_;
    out.id_time_rec = session_ ? session_->getId() : 0;
    out.razdel = section_;
    out.tokon = end_;
    out.tonach = start_;
    return RC_OK;
}

int loadLearningRows(const std::string& select, std::vector<CObutsRec>& list)
{
    return checkedCall([&] {
        // Read by name: a join with time_rec brings a second id column.
        mysqlpp::StoreQueryResult rows = dbConnection().query(select).store();
        for (const mysqlpp::Row& row : rows) {
            CObutsRec rec;
            rec.razdel = text(row["razdel"]);
            // Only the three named columns are read, so id and id_time_rec stay 0 in each record.
            rec.tokon = static_cast<std::int64_t>(row["tokon"]);
            rec.tonach = static_cast<std::int64_t>(row["tonach"]);
            list.push_back(std::move(rec));
        }
        return int(RC_OK);
    });
}
