#include "bench/Generator.h"

#include "bench/BenchServer.h"
#include "bench/QuestionDocs.h"

#include "data/DataCall.h"
#include "data/DbConnection.h"
#include "data/Rating.h"
#include "data/SchemaUpkeep.h"
#include "data/SettingsStore.h"
#include "platform/core/Cp1251.h"

#include <mysql++.h>
#include <mysql.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

int atLeast(double value, int least)
{
    return std::max(least, static_cast<int>(std::lround(value)));
}

// The question bank as levels of nodes: a dozen top folders, each level four times the one above,
// the rest as leaves that hold the questions. Nodes are numbered depth first from 1, as a bank
// built folder by folder is, so a subtree's ids are not a level's block.
struct TreePlan {
    std::vector<int> parent;     // by id; index 0 unused; -1 at the top
    std::vector<int> level;      // by id
    std::vector<int> questions;  // by id; leaves only
    std::vector<int> leaves;     // ascending
    std::vector<int> top;        // the top folders
};

TreePlan planTree(const BenchSizes& s)
{
    TreePlan t;
    const int n = s.sections;
    const int tops = std::max(1, std::min(12, n / 20));
    std::vector<int> sizes{tops};
    int total = tops;
    for (;;) {
        const int next = sizes.back() * 4;
        if (total + next + next * 2 > n)
            break;
        sizes.push_back(next);
        total += next;
    }
    sizes.push_back(n - total);
    t.parent.assign(n + 1, -1);
    t.level.assign(n + 1, 0);
    t.questions.assign(n + 1, 0);
    int first = 1;  // first id of the current level
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        for (int j = 0; j < sizes[k]; ++j) {
            const int id = first + j;
            t.level[id] = static_cast<int>(k);
            if (k > 0) {
                const int prevFirst = first - sizes[k - 1];
                t.parent[id] = prevFirst + static_cast<int>(static_cast<long long>(j) * sizes[k - 1] / sizes[k]);
            }
        }
        first += sizes[k];
    }
    // renumber depth first: each node right after its parent's earlier children's subtrees
    {
        std::vector<std::vector<int>> children(n + 1);
        for (int id = 1; id <= n; ++id)
            if (t.parent[id] > 0)
                children[t.parent[id]].push_back(id);
        std::vector<int> newId(n + 1, 0);
        int next = 0;
        std::vector<int> stack;
        for (int id = tops; id >= 1; --id)
            stack.push_back(id);
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            newId[id] = ++next;
            for (auto c = children[id].rbegin(); c != children[id].rend(); ++c)
                stack.push_back(*c);
        }
        std::vector<int> parent(n + 1, -1), level(n + 1, 0);
        for (int id = 1; id <= n; ++id) {
            parent[newId[id]] = t.parent[id] > 0 ? newId[t.parent[id]] : -1;
            level[newId[id]] = t.level[id];
        }
        t.parent = std::move(parent);
        t.level = std::move(level);
        for (int id = 1; id <= tops; ++id)
            t.top.push_back(newId[id]);
    }
    std::vector<bool> hasChild(n + 1, false);
    for (int id = 1; id <= n; ++id)
        if (t.parent[id] > 0)
            hasChild[t.parent[id]] = true;
    for (int id = 1; id <= n; ++id)
        if (!hasChild[id])
            t.leaves.push_back(id);
    // a few long nodes of a hundred questions and more, as a centre's rule books make them: the
    // last leaf of each of the first top folders (a control ticket takes its folder's first
    // leaves), where the bank is large enough to give them
    std::vector<int> big;
    {
        static const int bigSizes[] = {120, 160, 210, 260};
        const int bigTotal = 120 + 160 + 210 + 260;
        if (t.top.size() >= 5 && bigTotal <= s.questions / 4) {
            for (std::size_t k = 0; k < std::size(bigSizes); ++k) {
                int last = 0, count = 0;
                for (int leaf : t.leaves) {
                    int top = leaf;
                    while (t.parent[top] > 0)
                        top = t.parent[top];
                    if (top == t.top[k]) {
                        last = leaf;
                        ++count;
                    }
                }
                if (count > 3) {
                    big.push_back(last);
                    t.questions[last] = bigSizes[k];
                }
            }
        }
    }
    int left = s.questions;
    for (int leaf : big)
        left -= t.questions[leaf];
    const int others = static_cast<int>(t.leaves.size() - big.size());
    const int per = left / others;
    const int rest = left % others;
    int j = 0;
    for (int leaf : t.leaves) {
        if (std::find(big.begin(), big.end(), leaf) != big.end())
            continue;
        t.questions[leaf] = std::max(1, per + (j < rest ? 1 : 0));
        ++j;
    }
    return t;
}

int topOf(const TreePlan& t, int id)
{
    while (t.parent[id] > 0)
        id = t.parent[id];
    return id;
}

std::vector<int> leavesUnder(const TreePlan& t, int top)
{
    std::vector<int> out;
    for (int leaf : t.leaves)
        if (topOf(t, leaf) == top)
            out.push_back(leaf);
    return out;
}

std::vector<int> childrenOf(const TreePlan& t, int id)
{
    std::vector<int> out;
    for (std::size_t c = 1; c < t.parent.size(); ++c)
        if (t.parent[c] == id)
            out.push_back(static_cast<int>(c));
    return out;
}

int specialityTop(const TreePlan& t, int kod)
{
    return t.top[static_cast<std::size_t>(kod - 1) % t.top.size()];
}

bool isControlTicket(int id)
{
    return id % 10 == 0;
}

// Connections that store at once: one for the records, three for the question documents (more only
// wait on the server's latches of the same tables).
constexpr int kLanes = 4;

// The time the generated records start from.
constexpr long long kEpoch = 1700000000;

void stopIfInterrupted()
{
    if (BenchServer::interrupted())
        throw std::runtime_error("generation stopped by the user; the database is left unfinished");
}

// Lanes first to first + count - 1 of a loader.
struct Lanes {
    int first = 0;
    int count = 1;
};

// Statements run by a few connections of their own, each on a thread of its own (a lane), so the
// server stores on several cores while the generator makes the rows. A lane runs its statements in
// the order given; a statement for a set of lanes goes to the one with the least queued. Each
// statement commits alone, so lanes never wait for one another's row locks.
class Loader {
public:
    // Thrown by send once another producer gave up.
    struct Aborted : std::runtime_error {
        Aborted() : std::runtime_error("the generation was given up") {}
    };

    Loader(const BenchServer& server, int lanes)
    {
        for (int i = 0; i < lanes; ++i)
            lanes_.push_back(std::make_unique<Lane>());
        try {
            for (auto& lane : lanes_) {
                lane->mysql = mysql_init(nullptr);
                if (!lane->mysql)
                    throw std::runtime_error("bulk connection: out of memory");
                const unsigned long packet = 256ul * 1024ul * 1024ul;
                const unsigned protocol = MYSQL_PROTOCOL_TCP;
                mysql_options(lane->mysql, MYSQL_SET_CHARSET_NAME, "cp1251");
                mysql_options(lane->mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &packet);
                mysql_options(lane->mysql, MYSQL_OPT_PROTOCOL, &protocol);
                if (!mysql_real_connect(lane->mysql, "127.0.0.1", "rlpht", server.password().c_str(), "vezdm_db",
                                        static_cast<unsigned>(server.port()), nullptr, 0))
                    throw std::runtime_error(std::string("bulk connection: ") + mysql_error(lane->mysql));
                // as the program's connection stores: a value that does not fit fails rather than being cut;
                // the rows are consistent by making, so the server need not check them one by one
                run(*lane, "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@GLOBAL.sql_mode, ''), "
                           "'STRICT_TRANS_TABLES'), SESSION unique_checks = 0, SESSION foreign_key_checks = 0");
            }
        } catch (...) {
            for (auto& lane : lanes_)
                if (lane->mysql)
                    mysql_close(lane->mysql);
            throw;
        }
        // Ctrl+C goes to the generating thread: a lane's read from the server is not cut short
        sigset_t interrupt, previous;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        ::pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
        for (auto& lane : lanes_)
            lane->thread = std::thread([this, l = lane.get()] { work(*l); });
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    ~Loader()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
            for (auto& lane : lanes_)
                lane->queue.clear();  // a stop: what is not yet stored is dropped
        }
        changed_.notify_all();
        for (auto& lane : lanes_) {
            if (lane->thread.joinable())
                lane->thread.join();
            if (lane->mysql)
                mysql_close(lane->mysql);
        }
    }
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // Queues a statement on the lane of the set with the least queued, once that lane's queue is
    // short enough; throws the failure of an earlier statement.
    void send(Lanes set, std::string statement)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Lane* lane = nullptr;
        auto room = [&] {
            if (!failure_.empty() || aborted_)
                return true;
            lane = nullptr;
            for (int i = set.first; i < set.first + set.count; ++i) {
                Lane* l = lanes_[static_cast<std::size_t>(i) % lanes_.size()].get();
                if (!lane || l->queuedBytes < lane->queuedBytes)
                    lane = l;
            }
            return lane->queuedBytes < kLaneLimit;
        };
        waitUntil(lock, room);
        if (BenchServer::interrupted()) {
            lock.unlock();
            stopIfInterrupted();
        }
        lane->queuedBytes += statement.size();
        lane->queue.push_back(std::move(statement));
        changed_.notify_all();
    }
    // Makes every later send throw Aborted.
    void abort()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
        changed_.notify_all();
    }
    // Waits until every lane has stored what it was given; throws the first failure or a stop.
    void drain()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto idle = [this] {
            if (!failure_.empty())
                return true;
            for (const auto& lane : lanes_)
                if (!lane->queue.empty() || lane->busy)
                    return false;
            return true;
        };
        waitUntil(lock, idle);
        lock.unlock();
        stopIfInterrupted();
    }
private:
    // enough statements to keep a lane busy, little enough memory
    static constexpr std::size_t kLaneLimit = 12u << 20;

    struct Lane {
        MYSQL* mysql = nullptr;
        std::thread thread;
        std::deque<std::string> queue;
        std::size_t queuedBytes = 0;
        bool busy = false;
    };

    static void run(Lane& lane, const std::string& statement)
    {
        if (mysql_real_query(lane.mysql, statement.data(), statement.size()) != 0)
            throw std::runtime_error(std::string("bulk insert: ") + mysql_error(lane.mysql));
        if (MYSQL_RES* res = mysql_store_result(lane.mysql))
            mysql_free_result(res);
    }

    void work(Lane& lane)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return closing_ || !lane.queue.empty(); });
            if (closing_)
                return;
            std::string statement = std::move(lane.queue.front());
            lane.queue.pop_front();
            lane.busy = true;
            lock.unlock();
            std::string error;
            try {
                run(lane, statement);
            } catch (const std::exception& e) {
                error = e.what();
            }
            lock.lock();
            lane.busy = false;
            lane.queuedBytes -= statement.size();
            if (!error.empty() && failure_.empty())
                failure_ = error;
            changed_.notify_all();
        }
    }

    // Waits, looking at Ctrl+C every 200 ms, until done says so; throws a lane's failure or a stop.
    template <class Done>
    void waitUntil(std::unique_lock<std::mutex>& lock, Done done)
    {
        while (!changed_.wait_for(lock, std::chrono::milliseconds(200), done))
            if (BenchServer::interrupted())
                break;
        throwFailure();
        if (aborted_)
            throw Aborted();
    }
    void throwFailure()
    {
        if (!failure_.empty())
            throw std::runtime_error(failure_);
    }

    std::vector<std::unique_ptr<Lane>> lanes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string failure_;
    bool closing_ = false;
    bool aborted_ = false;
};

// Rows gathered into multi-row inserts of about a megabyte each, handed to the loader's lanes.
class BulkInsert {
public:
    BulkInsert(Loader& loader, std::string head, Lanes lanes)
        : loader_(loader), head_(std::move(head) + " VALUES "), lanes_(lanes)
    {
        start();
    }
    ~BulkInsert() = default;

    void add(const std::string& values)
    {
        stopIfInterrupted();
        if (buf_.size() > head_.size())
            buf_ += ',';
        buf_ += '(';
        buf_ += values;
        buf_ += ')';
        ++rows_;
        if (buf_.size() > (1u << 20))
            flush();
    }
    void flush()
    {
        if (buf_.size() == head_.size())
            return;
        loader_.send(lanes_, std::move(buf_));
        start();
    }
    long long rows() const { return rows_; }

private:
    void start()
    {
        buf_.clear();
        buf_.reserve((1u << 20) + (1u << 16));
        buf_ = head_;
    }

    Loader& loader_;
    std::string head_;
    Lanes lanes_;
    std::string buf_;
    long long rows_ = 0;
};

std::string n(long long v)
{
    return sqlNumber(v);
}

// A quoted string literal of a single-byte text, escaped as the client library escapes it (no
// connection is shared between the makers' threads).
std::string q(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out += '\'';
    for (const char c : text) {
        switch (c) {
        case '\0':
            out += "\\0";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\032':
            out += "\\Z";
            break;
        default:
            out += c;
        }
    }
    out += '\'';
    return out;
}

const std::vector<std::string>& words(const char* const* list, std::size_t count, std::vector<std::string>& cache)
{
    if (cache.empty())
        for (std::size_t i = 0; i < count; ++i)
            cache.push_back(utf8ToCp1251(list[i]));
    return cache;
}

const char* const kSubjects[] = {
    "Правила технической эксплуатации железных дорог",
    "Инструкция по сигнализации на железнодорожном транспорте: сигналы ограждения и ручные сигналы",
    "Инструкция по движению поездов и маневровой работе на железнодорожном транспорте, порядок приёма и "
    "отправления поездов",
    "Тормозное оборудование",
    "Устройство и работа автоматической локомотивной сигнализации непрерывного типа (АЛСН) и системы КЛУБ-У",
    "Охрана труда и техника безопасности при обслуживании электроподвижного состава",
    "Действия локомотивной бригады в аварийных и нестандартных ситуациях",
    "Электрические схемы электровоза ВЛ80с: цепи управления, силовые цепи, вспомогательные машины"};
const char* const kSurnames[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев",
                                 "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев",
                                 "Лебедев", "Семёнов", "Егоров", "Павлов", "Козлов", "Степанов"};
const char* const kNames[] = {"Александр", "Сергей", "Дмитрий", "Андрей", "Алексей", "Иван", "Михаил",
                              "Николай", "Евгений", "Юрий", "Владимир", "Олег"};
const char* const kPatronymics[] = {"Александрович", "Сергеевич", "Дмитриевич", "Андреевич", "Иванович",
                                    "Михайлович", "Николаевич", "Петрович", "Юрьевич", "Владимирович"};

class Clock {
public:
    explicit Clock(bool verbose) : verbose_(verbose), start_(std::chrono::steady_clock::now()), said_(start_) {}
    void done(const char* table, long long rows)
    {
        if (!verbose_)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        said_ = std::chrono::steady_clock::now();
        if (rows < 0)
            std::fprintf(stderr, "  %-24s                %7.1f s\n", table, elapsed());
        else
            std::fprintf(stderr, "  %-24s %9lld rows  %7.1f s\n", table, rows, elapsed());
    }
    // A line on the work under way, at most every two seconds.
    void progress(const char* table, long long done, long long total)
    {
        if (!verbose_)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::chrono::steady_clock::now() - said_ < std::chrono::seconds(2))
            return;
        said_ = std::chrono::steady_clock::now();
        std::fprintf(stderr, "  %-24s %8.0f %%          %7.1f s\n", table, total > 0 ? 100.0 * done / total : 100.0,
                     elapsed());
    }

private:
    double elapsed() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    bool verbose_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;  // the two makers report
    std::chrono::steady_clock::time_point said_;
};

}  // namespace

BenchSizes BenchSizes::ofScale(double scale)
{
    BenchSizes s;
    s.sections = atLeast(5000 * scale, 40);
    s.questions = atLeast(100000 * scale, 400);
    s.specialities = atLeast(200 * scale, 3);
    s.groups = atLeast(100 * scale, 3);
    s.students = atLeast(10000 * scale, 30);
    s.tickets = atLeast(2000 * scale, 20);
    s.sessions = atLeast(30000 * scale, 60);
    s.runs = atLeast(100000 * scale, 100);
    s.answers = atLeast(1000000 * scale, 1000);
    s.learningRuns = atLeast(10000 * scale, 20);
    s.attributes = atLeast(20000 * scale, 50);
    return s;
}

BenchFacts factsOf(const BenchSizes& sizes)
{
    const TreePlan t = planTree(sizes);
    BenchFacts f;
    f.topFolders = t.top;
    f.folderId = t.top.front();
    for (std::size_t id = 1; id < t.parent.size(); ++id)
        if (topOf(t, static_cast<int>(id)) == f.folderId)
            ++f.folderNodes;
    f.controlTicketId = 10;
    f.folderTicketId = 1;
    f.answeredRunId = 1;
    for (int leaf : t.leaves)
        if (t.questions[leaf] > f.largestNodeQuestions) {
            f.largestNodeId = leaf;
            f.largestNodeQuestions = t.questions[leaf];
        }
    f.examTicketId = sizes.tickets + 1;
    return f;
}

namespace {

// Every table but the nodes and the question documents, drawn from rng after the nodes: the
// records to the first lane, the runs and their answers (every row with its id) to the records'.
void makeRecords(const BenchSizes& s, const TreePlan& t, std::mt19937& rng, Loader& loader, Lanes first,
                 Lanes records, Clock& clock)
{
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const long long epoch = kEpoch;

    {
        BulkInsert spec(loader, "INSERT INTO spec_rec (speciality, spec_fullname, kod, parent_id)", first);
        BulkInsert list(loader, "INSERT INTO listquest_rec (kod_spec, kod_vopros)", first);
        const int tops = std::max(1, s.specialities / 10);
        const std::string shortName = utf8ToCp1251("Специальность ");
        const std::string fullName = utf8ToCp1251("Специальность службы движения № ");
        for (int kod = 1; kod <= s.specialities; ++kod) {
            const int parent = kod <= tops ? 0 : (kod % tops) + 1;
            spec.add(q(shortName + n(kod)) + "," + q(fullName + n(kod)) + "," + n(kod) + "," + n(parent));
            for (int leaf : leavesUnder(t, specialityTop(t, kod)))
                list.add(n(kod) + "," + n(leaf));
        }
        spec.flush();
        list.flush();
        clock.done("spec_rec, listquest_rec", spec.rows() + list.rows());
    }
    std::vector<std::string> groupNames;
    {
        BulkInsert ins(loader, "INSERT INTO groups_rec (gr_create, gr_id, gr_name, gr_parent_id)", first);
        const std::string name = utf8ToCp1251("Группа повышения квалификации машинистов № ");
        for (int g = 1; g <= s.groups; ++g) {
            groupNames.push_back(name + n(g));
            ins.add(n(epoch) + "," + n(g) + "," + q(groupNames.back()) + "," + n(g > 10 ? (g % 10) + 1 : 0));
        }
        ins.flush();
        clock.done("groups_rec", ins.rows());
    }
    {
        std::vector<std::string> a, b, c;
        const auto& surnames = words(kSurnames, std::size(kSurnames), a);
        const auto& names = words(kNames, std::size(kNames), b);
        const auto& patronymics = words(kPatronymics, std::size(kPatronymics), c);
        const std::string education = utf8ToCp1251("среднее профессиональное (техническое), колледж транспорта");
        BulkInsert ins(loader,
                       "INSERT INTO users (Birth_time, Education, Name, Sex, Cluster, Pupil_ID, Patronymic, kod_spec, "
                       "Surname, Inn, is_deleted)",
                       first);
        for (int id = 1; id <= s.students; ++id) {
            char birth[32];
            std::snprintf(birth, sizeof birth, "'%04d-%02d-%02d 00:00:00'", uniform(1960, 2002), uniform(1, 12),
                          uniform(1, 28));
            char inn[16];
            std::snprintf(inn, sizeof inn, "'%02d%08d'", uniform(1, 17), id);
            ins.add(std::string(birth) + "," + q(education) + "," + q(names[rng() % names.size()]) + ",1," +
                    q(groupNames[static_cast<std::size_t>(id) % groupNames.size()]) + "," + n(id) + "," +
                    q(patronymics[rng() % patronymics.size()]) + "," + n(uniform(1, s.specialities)) + "," +
                    q(surnames[rng() % surnames.size()]) + "," + inn + "," + (id % 50 == 0 ? "1" : "0"));
        }
        ins.flush();
        clock.done("users", ins.rows());
    }
    {
        BulkInsert tickets(loader, "INSERT INTO bilet_rec (card_name, time_limit, id, simulator, spec_id, count_vopr, "
                           "is_control_blt)", first);
        BulkInsert rows(loader, "INSERT INTO bilet_razdel_rec (vopr, bilet_id, razdel_id, id)", first);
        const std::string name = utf8ToCp1251("Билет ");
        for (int id = 1; id <= s.tickets; ++id) {
            const int kod = ((id - 1) / 10) % s.specialities + 1;
            const int top = specialityTop(t, kod);
            const bool control = isControlTicket(id);
            tickets.add(q(name + n(id)) + ",1200," + n(id) + ",0," + n(kod) + "," + (control ? "30,1" : "20,0"));
            if (control) {
                // three leaves of the speciality's folder; their own questions make the ticket
                const std::vector<int> leaves = leavesUnder(t, top);
                for (std::size_t j = 0; j < 3 && j < leaves.size(); ++j)
                    rows.add("'*'," + n(id) + "," + n(leaves[j]) + "," + n(rows.rows() + 1));
            } else {
                // five questions drawn from each of four folders below the speciality's folder
                std::vector<int> folders = childrenOf(t, top);
                if (folders.empty())
                    folders.push_back(top);
                for (std::size_t j = 0; j < 4; ++j)
                    rows.add("'5'," + n(id) + "," +
                             n(folders[(static_cast<std::size_t>(id) + j) % folders.size()]) + "," +
                             n(rows.rows() + 1));
            }
        }
        {
            // an examination ticket of forty questions, ten from each of four folders of the first
            // speciality's folder
            const int id = s.tickets + 1;
            std::vector<int> folders = childrenOf(t, specialityTop(t, 1));
            if (folders.empty())
                folders.push_back(specialityTop(t, 1));
            tickets.add(q(name + n(id)) + ",2400," + n(id) + ",0,1,40,0");
            for (std::size_t j = 0; j < 4; ++j)
                rows.add("'10'," + n(id) + "," + n(folders[j % folders.size()]) + "," + n(rows.rows() + 1));
        }
        tickets.flush();
        rows.flush();
        clock.done("bilet_rec, bilet_razdel_rec", tickets.rows() + rows.rows());
    }
    std::vector<long long> sessionStart(static_cast<std::size_t>(s.sessions) + 1);
    {
        BulkInsert ins(loader, "INSERT INTO time_rec (man_id, tnach, tcon, id, is_deleted)", first);
        for (int id = 1; id <= s.sessions; ++id) {
            sessionStart[id] = epoch + static_cast<long long>(id) * 900;
            ins.add(n(uniform(1, s.students)) + "," + n(sessionStart[id]) + "," + n(sessionStart[id] + 3600) + "," +
                    n(id) + "," + (id % 40 == 0 ? "1" : "0"));
        }
        ins.flush();
        clock.done("time_rec", ins.rows());
    }
    std::vector<int> runSession(static_cast<std::size_t>(s.runs) + 1);
    std::vector<int> runTicket(static_cast<std::size_t>(s.runs) + 1);
    {
        BulkInsert ins(loader,
                       "INSERT INTO kontr_rec (tknach, tkkon, bilet_id, woprocow, otwetow, propusk, help, text, "
                       "kod_ot, oshibok, regim, rating, ocenka, prepod_remark, id, id_time_rec, use_book, is_deleted)",
                       records);
        for (int id = 1; id <= s.runs; ++id) {
            const int session = uniform(1, s.sessions);
            runSession[id] = session;
            const int drawn = uniform(1, s.tickets);
            runTicket[id] = id == 1 ? factsOf(s).controlTicketId : drawn;
            const long long start = sessionStart[session] + uniform(0, 1800);
            const int errors = uniform(0, 5);
            ins.add(n(start) + "," + n(start + uniform(300, 1500)) + "," + n(runTicket[id]) + ",20," +
                    n(20 - errors) + ",0," + n(uniform(0, 2)) + ",0,0," + n(errors) + "," + n(uniform(1, 2)) + "," +
                    n(100 - 5 * errors) + "." + n(uniform(0, 9)) + "," + n(uniform(0, 5)) + ",''," + n(id) + "," +
                    n(session) + ",0," + (id % 50 == 0 ? "1" : "0"));
        }
        ins.flush();
        clock.done("kontr_rec", ins.rows());
    }
    {
        BulkInsert ins(loader, "INSERT INTO wopr_rec (razdelID, wopros, true_error, error_otvet, true_otvet, pdsk, "
                       "kod_otveta, id_kontr_rec, text_otveta, count_otvet, t_nach, t_con, book_used, id)", records);
        // a run's answers are written together, as the run goes: one per question of a control
        // ticket (30), fewer for the others, the average as the sizes ask
        const long long controlRuns = std::max(1LL, static_cast<long long>(s.runs) / 10);
        const long long others = std::max(1LL, static_cast<long long>(s.runs) - controlRuns);
        // rounded up, so the answers end before the runs do and no run gets a second block
        const long long otherShare =
            std::max(1LL, (static_cast<long long>(s.answers) - 30 * controlRuns + others - 1) / others);
        int run = 1;
        int left = 30;
        for (int id = 1; id <= s.answers; ++id) {
            if (left == 0) {
                run = run % s.runs + 1;
                left = isControlTicket(runTicket[run]) ? 30 : static_cast<int>(otherShare);
            }
            --left;
            const int leaf = t.leaves[rng() % t.leaves.size()];
            const long long start = sessionStart[runSession[run]] + uniform(0, 3000);
            ins.add(n(leaf) + "," + n(uniform(1, t.questions[leaf])) + "," + n(uniform(0, 1)) + ",'2','1',0,0," +
                    n(run) + ",0,1," + n(start) + "," + n(start + uniform(5, 90)) + ",0," + n(id));
            if (id % 4096 == 0)
                clock.progress("wopr_rec", id, s.answers);
        }
        ins.flush();
        clock.done("wopr_rec", ins.rows());
    }
    {
        BulkInsert ins(loader, "INSERT INTO obuts_rec (tonach, tokon, razdel, id_time_rec, id)", first);
        const std::string topic = utf8ToCp1251("Тема ");
        for (int id = 1; id <= s.learningRuns; ++id) {
            const int session = uniform(1, s.sessions);
            ins.add(n(sessionStart[session]) + "," + n(sessionStart[session] + 600) + "," +
                    q(topic + n(t.leaves[rng() % t.leaves.size()])) + "," + n(session) + "," + n(id));
        }
        ins.flush();
        clock.done("obuts_rec", ins.rows());
    }
    {
        BulkInsert ins(loader,
                       "INSERT INTO critical_complexity_rec (razdel_id, quest_num, spec_id, is_critical, complexity, "
                       "idcritical_complexity)",
                       first);
        for (int id = 1; id <= s.attributes; ++id) {
            const int leaf = t.leaves[rng() % t.leaves.size()];
            ins.add(n(leaf) + "," + n(uniform(1, t.questions[leaf])) + "," + n(uniform(1, s.specialities)) + "," +
                    n(uniform(0, 1)) + "," + n(uniform(1, 5)) + "," + n(id));
        }
        ins.flush();
        clock.done("critical_complexity_rec", ins.rows());
    }
}

// Every leaf's question document as the question editor saves it: the header, then one item
// image per row in the document's order. Made on the calling thread, whose application lays the
// texts out.
void makeDocuments(const TreePlan& t, Loader& loader, Lanes lanes, Clock& clock, bool verbose)
{
    BulkInsert info(loader,
                    "INSERT INTO file_info (bg_color, id, last_quest_num, object_count, razdel_id, version)",
                    lanes);
    BulkInsert data(loader, "INSERT INTO file_data (data, id, info_id, is_flash, parent_id)", lanes);
    QuestionDocMaker maker(20240602u);
    std::vector<BenchItemRow> items;
    int infoId = 0;
    long long rowId = 0;
    long long bytes = 0;
    double making = 0;
    for (int leaf : t.leaves) {
        ++infoId;
        items.clear();
        const auto made = std::chrono::steady_clock::now();
        maker.makeNode(t.questions[leaf], items);
        making += std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
        info.add("12632256," + n(infoId) + "," + n(t.questions[leaf]) + "," +
                 n(std::min<std::size_t>(items.size(), 0xFFFF)) + "," + n(leaf) + ",'v3.1'");
        for (const BenchItemRow& item : items) {
            data.add(q(item.image) + "," + n(++rowId) + "," + n(infoId) + ",0," + n(item.questNum));
            bytes += static_cast<long long>(item.image.size());
        }
        clock.progress("file_data", infoId, static_cast<long long>(t.leaves.size()));
    }
    info.flush();
    data.flush();
    clock.done("file_info, file_data", info.rows() + data.rows());
    if (verbose)
        std::fprintf(stderr, "  %-24s %9.1f MB of item images, made in %.1f s\n", "", bytes / 1048576.0, making);
}

}  // namespace

BenchFacts generateDatabase(const BenchServer& server, const BenchSizes& s, bool verbose, int lanes)
{
    std::mt19937 rng(20240601u);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const TreePlan t = planTree(s);

    Clock clock(verbose);
    // Rows of a table without a key of its own (listquest_rec) stay in the order made: the small
    // tables all go through the first lane. The large ones, every row with its id, through a set.
    // The records and the documents have lanes of their own, so neither waits behind the other.
    lanes = std::max(1, lanes);
    Loader loader(server, lanes);
    const Lanes kFirst{0, 1};
    const Lanes kRecords{0, std::max(1, lanes * 2 / 5)};
    const Lanes kDocuments =
        kRecords.count < lanes ? Lanes{kRecords.count, lanes - kRecords.count} : Lanes{0, lanes};

    {
        BulkInsert ins(loader, "INSERT INTO razdel_rec (id, razdel, file, situation, id_parent, tree_lvl, numb_vopr, "
                       "sec_uuid, sec_parent_uuid)", kFirst);
        // rows as a centre's bank holds them: numbered headings of 15 to 80 characters (most past
        // what a short string holds in place), random 32-digit identifiers, short file names on
        // the leaves only, and the last top folder's subtree of simulator tasks
        std::vector<std::string> a;
        const auto& subjects = words(kSubjects, std::size(kSubjects), a);
        const std::string folder = utf8ToCp1251("Раздел ");
        const std::string topic = utf8ToCp1251("Тема ");
        std::vector<std::string> uuids(t.parent.size());
        for (std::size_t id = 1; id < t.parent.size(); ++id) {
            static const char hex[] = "0123456789abcdef";
            for (int k = 0; k < 32; ++k)
                uuids[id] += hex[uniform(0, 15)];
        }
        const int simulatorTop = t.top.size() >= 3 ? t.top.back() : 0;
        for (std::size_t id = 1; id < t.parent.size(); ++id) {
            const bool leaf = t.questions[id] > 0;
            const std::string parentUuid = t.parent[id] > 0 ? uuids[t.parent[id]] : "";
            const std::string& subject = subjects[id % subjects.size()];
            std::string name = (leaf ? topic : folder) + n(id) + ". " + subject;
            const std::size_t length = static_cast<std::size_t>(uniform(15, 80));
            if (name.size() > length) {
                const std::size_t blank = name.rfind(' ', length);
                name.resize(blank != std::string::npos && blank > length / 2 ? blank : length);
            }
            const std::string file = leaf ? "q" + n(id) + ".qst" : "";
            const bool situation = simulatorTop != 0 && topOf(t, static_cast<int>(id)) == simulatorTop;
            ins.add(n(id) + "," + q(name) + "," + q(file) + "," + (situation ? "1" : "0") + "," + n(t.parent[id]) +
                    "," + n(t.level[id]) + "," + n(t.questions[id]) + "," + q(uuids[id]) + "," + q(parentUuid));
        }
        ins.flush();
        clock.done("razdel_rec", ins.rows());
    }
    // The documents come from a maker of their own, the records from the generator's numbers
    // after the nodes': the records are made on a thread of their own while this one makes the
    // documents (the maker lays its texts out with this thread's application).
    std::exception_ptr recordsFailure;
    std::thread records([&] {
        try {
            makeRecords(s, t, rng, loader, kFirst, kRecords, clock);
        } catch (...) {
            recordsFailure = std::current_exception();
            loader.abort();
        }
    });
    try {
        makeDocuments(t, loader, kDocuments, clock, verbose);
    } catch (const Loader::Aborted&) {
        records.join();
        if (recordsFailure)
            std::rethrow_exception(recordsFailure);
        throw;
    } catch (...) {
        loader.abort();
        records.join();
        throw;
    }
    records.join();
    if (recordsFailure)
        std::rethrow_exception(recordsFailure);
    loader.drain();
    clock.done("(all stored)", -1);

    CRating rating;
    CRatingCoefficients k;
    k.k_err = 1.0;
    k.k_help = 0.5;
    k.k_text = 0.25;
    k.k_cod = 0.75;
    k.k_book = 0.1;
    rating.setCoefficients(k);
    saveAutoMarkSettings(50, 70, 85, 1);
    // fresh statistics of every table filled, so the server plans the reads on the tables as they
    // now are
    if (analyzeProgramTables() != 0)
        throw std::runtime_error("the statistics of the generated tables could not be taken");
    return factsOf(s);
}

BenchFacts prepareDatabase(const BenchServer& server, const BenchSizes& sizes, const char* program)
{
    namespace fs = std::filesystem;
    // written last, once everything is stored: a folder without it holds an unfinished database
    const fs::path marker = fs::path(server.base()).parent_path() / "bench-scale";
    const std::string scaleText = std::to_string(sizes.sections) + " " + std::to_string(sizes.answers);
    if (server.reused()) {
        std::ifstream in(marker);
        if (!in)
            throw std::runtime_error(server.base() +
                                     " holds an unfinished database (its generation was stopped); remove the folder "
                                     "or use another");
        std::string stored;
        std::getline(in, stored);
        if (stored != scaleText)
            throw std::runtime_error(server.base() + " holds a database of another size; use another folder");
        return factsOf(sizes);
    }
    std::fprintf(stderr, "%s: generating the database (Ctrl+C stops)\n", program);
    const auto start = std::chrono::steady_clock::now();
    BenchFacts facts;
    {
        // Ctrl+C stops the generation at its next row; the server is stopped as the program ends
        struct Stoppable {
            const BenchServer& server;
            explicit Stoppable(const BenchServer& s) : server(s) { server.stoppable(true); }
            ~Stoppable() { server.stoppable(false); }
        } stoppable(server);
        // (below a tenth of a centre's bank the server's own log is as quick)
        if (sizes.questions >= 10000)
            server.growRedoLog();
        facts = generateDatabase(server, sizes, true, kLanes);
        stopIfInterrupted();
        const fs::path written = marker.string() + ".new";
        {
            std::ofstream out(written);
            out << scaleText << "\n";
            out.close();
            if (!out)
                throw std::runtime_error("cannot write " + written.string());
        }
        fs::rename(written, marker);
    }
    std::fprintf(stderr, "%s: generated in %.1f s\n", program,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return facts;
}
