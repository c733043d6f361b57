#pragma once

// The yardsticks: a fetch of rows through the C client alone, the statements a connection sent,
// and the peak memory of a piece of work.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct st_mysql;

class RawConnection {
public:
    RawConnection(int port, const std::string& password);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Runs each statement, stores its whole result and reads every field of every row; the
    // number of rows of all results.
    std::size_t fetch(const std::vector<std::string>& statements);

private:
    st_mysql* mysql_ = nullptr;
};

// Statements and pings the global connection sent so far (its server session's counters,
// less the statements that asked for them).
struct SentCount {
    long long statements = 0;
    long long pings = 0;
};
SentCount sentByGlobal();

// A field of the process's status in KiB ("VmRSS", "VmHWM"); 0 when missing.
long long residentKiB(const char* field);
// Starts the high-water mark of the resident size again at the present size, which it returns
// (KiB), after giving freed memory back.
long long restartPeak();

// Bytes by which the resident size grew at most while work ran.
std::size_t peakGrowth(const std::function<void()>& work);
