#pragma once

// Learning runs: one obuts_rec row per study item a signed-in student opened, hung on his session.

#include <cstdint>
#include <string>
#include <utility>

class CSession;

// One learning run as a flat record.
struct CObutsRec {
    std::int32_t id = 0;           // obuts_rec id
    std::int32_t id_time_rec = 0;  // session id
    std::string razdel;            // the study item's text
    std::int64_t tokon = 0;        // end
    std::int64_t tonach = 0;       // start
};

// The section text (stored) and the document text (kept only) of a run.
using CLearningTexts = std::pair<std::string, std::string>;

class CLearning {
public:
    explicit CLearning(CSession* session);
    virtual ~CLearning();
    CLearning(const CLearning&) = delete;
    CLearning& operator=(const CLearning&) = delete;

    // Inserts the run's row with a provisional end of one hour; 60 without a session.
    int start(const CLearningTexts& texts);
    // Closes the row at the server's now. 60 without a row id or start time, and for a run of 10
    // seconds or less, whose row is then deleted (10 when that fails).
    int stop();
    // 60 while the run has no row id.
    int getInfo(CObutsRec& out) const;

    std::int32_t getId() const { return id_; }

private:
    std::string document_;
    std::int32_t id_ = 0;
    std::string section_;
    std::int64_t end_ = 0;
    std::int64_t start_ = 0;
    CSession* session_ = nullptr;
};
