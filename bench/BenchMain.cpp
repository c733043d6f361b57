// vez_bench: times the data functions on a large generated database against a plain fetch of the
// same rows through the C client, counts the statements each sends and the memory it takes, and
// prints one table. It measures; it never judges.
//
//   vez_bench [--scale S] [--dir FOLDER] [--runs N] [--only TEXT]
//
// --scale 1 (the default) is a training centre's size: about 5,000 nodes, 100,000 questions,
// 10,000 students and 1,000,000 answers. --dir keeps the server folder and reuses its database on
// the next run of the same scale; without it a temporary folder is made and removed. --only runs
// the operations whose name holds TEXT.

#include "bench/BenchServer.h"
#include "bench/Generator.h"
#include "bench/Options.h"
#include "bench/RawFetch.h"

#include "data/Card.h"
#include "data/DataCall.h"
#include "data/Group.h"
#include "data/Rating.h"
#include "data/Report.h"
#include "data/Section.h"
#include "data/Speciality.h"
#include "data/Student.h"
#include "data/TextSearch.h"
#include "platform/core/Cp1251.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One row of the table: the data function under test and the raw statements that fetch the same
// rows through RawConnection.
struct Operation {
    std::string name;
    std::function<std::size_t()> ours;       // rows it returns
    std::vector<std::string> raw;            // the statements that fetch the same rows
};

// A steady clock, so changes to the wall clock during a run do not bend the times.
double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts a copy. An odd count gives the middle value; an even count gives the mean of the two
// middle ones, so {3,1,2,4} gives (2+3)/2 = 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Numbers go into statement text through sqlNumber.
std::string n(long long v)
{
    return sqlNumber(v);
}

// Ascending, comma-separated ids, because std::set keeps them sorted. An empty set gives "0", so
// that "IN (...)" stays valid SQL.
std::string idList(const std::set<int>& ids)
{
    std::string out;
    for (int id : ids)
        out += (out.empty() ? "" : ",") + n(id);
    return out.empty() ? "0" : out;
}

// A recursive query: the anchor picks the starting ids, each step adds the razdel_rec rows whose
// id_parent is already in t, and UNION drops repeats. The chosen columns are then read for every
// id reached.
std::string subtreeOf(const std::string& anchor, const char* columns)
{
    return "WITH RECURSIVE t AS (" + anchor +
           " UNION SELECT r.id FROM razdel_rec r JOIN t ON r.id_parent = t.id) SELECT " + columns +
           " FROM razdel_rec JOIN t USING (id)";
}

// Below 10 ms it shows three decimals: 0.0042 s prints "4.200" and 0.25 s prints "250.0".
std::string millis(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, s < 0.01 ? "%.3f" : "%.1f", s * 1000);
    return buf;
}

// 1048576 bytes to a MiB, so 3145728 prints "3.0".
std::string mib(std::size_t bytes)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", bytes / 1048576.0);
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    const BenchOptions options =
        parseBenchOptions(argc, argv, "vez_bench [--scale S] [--dir FOLDER] [--runs N] [--only TEXT]", true);
    const double scale = options.scale;
    const std::string& dir = options.dir;
    const int runs = options.runs;
    const std::string& only = options.only;

    try {
        // The row counts of the generated data follow from the scale.
        const BenchSizes sizes = BenchSizes::ofScale(scale);
        BenchServer server(dir);
        server.connectGlobal();
        server.growBufferPool();
        // The returned facts give the ids that the operations below work on: a folder, two tickets
        // and one answered run.
        const BenchFacts facts = prepareDatabase(server, sizes, "vez_bench");
        // Texts handed to the data layer are converted from UTF-8 to code page 1251 first; the
        // group name below is converted the same way.
        ensureUnnamedGroup(utf8ToCp1251("Без группы"));
        // The plain fetch uses its own connection to the same server, with the server's port and
        // password.
        RawConnection raw(server.port(), server.password());

        // what the operations work on, read once
        CCard control;
        // The control card is built once, outside the timing; its question list gives the sections
        // for the raw side of validate.
        control.setId(facts.controlTicketId);
        control.buildQuestionList();
        std::set<int> controlSections;
        // The set removes repeated sections and keeps them sorted, which makes the IN list of the
        // raw statement deterministic.
        for (const auto& question : control.getQuestions()) {
            CQuestionRec rec;
            question->getInfo(rec);
            controlSections.insert(rec.sectionId);
        }
        // The ticket's spec_id goes into the raw statements of the ticket build and of
        // loadBiletSpecialities.
        CBiletRec ticket;
        loadBiletById(facts.folderTicketId, ticket);
        CardSectionRows ticketRows;
        loadBiletSections(facts.folderTicketId, ticketRows);
        std::set<int> ticketSections;
        for (const auto& row : ticketRows)
            ticketSections.insert(row.first);
        const std::string group = utf8ToCp1251("Группа повышения квалификации машинистов № 2");
        const std::string T = n(facts.folderTicketId);

        std::vector<Operation> ops;
        // The lambdas capture by reference; facts, control, ticket and group outlive the loop that
        // calls them.
        ops.push_back({"loadSectionSubtree, a top folder",
                       [&] {
                           std::set<int> ids;
                           loadSectionSubtree(facts.folderId, ids);
                           return ids.size();
                       },
                       {subtreeOf("SELECT id FROM razdel_rec WHERE id = " + n(facts.folderId), "id")}});
        // The same card object is validated on every run, so the list built at setup is reused
        // each time.
        ops.push_back({"CCard::validate, control ticket",
                       [&] {
                           control.validate();
                           return control.getQuestions().size();
                       },
                       {"SELECT q.razdel_id, q.id, EXISTS (SELECT 1 FROM file_data d WHERE d.info_id = q.id AND "
                        "d.is_flash <> 0) FROM file_info q WHERE q.razdel_id IN (" +
                        idList(controlSections) + ") ORDER BY q.razdel_id, q.id"}});
        {
            // The raw side of a ticket build: the ticket with its speciality, rand_info, the
            // speciality's sections, their ancestors, and the ticket's sections.
            std::vector<std::string> statements{
                "SELECT m.*, s.speciality FROM bilet_rec m, spec_rec s WHERE m.spec_id = s.kod AND m.id = " + T,
                "SELECT * FROM rand_info WHERE card_id = " + T,
                "SELECT r.* FROM razdel_rec r, listquest_rec l WHERE r.id = l.kod_vopros AND l.kod_spec = " +
                    n(ticket.spec_id) + " AND r.situation = 0",
                "WITH RECURSIVE a AS (SELECT r.id, r.id_parent FROM razdel_rec r, listquest_rec l WHERE r.id = "
                "l.kod_vopros AND l.kod_spec = " +
                    n(ticket.spec_id) +
                    " UNION SELECT r.id, r.id_parent FROM razdel_rec r JOIN a ON r.id = a.id_parent) SELECT "
                    "razdel_rec.* FROM razdel_rec JOIN a USING (id)",
                "SELECT * FROM bilet_razdel_rec WHERE bilet_id = " + T + " ORDER BY razdel_id, id"};
            // One subtree statement for each ticket section, so the raw side grows with the number
            // of sections.
            for (int id : ticketSections)
                statements.push_back(subtreeOf("SELECT id FROM razdel_rec WHERE id = " + n(id), "id, numb_vopr"));
            ops.push_back({"ticket build (setId + questions)",
                           [&] {
                               CCard card;
                               card.setId(facts.folderTicketId);
                               std::vector<CQuestionRec> out;
                               card.loadQuestionTexts(out);
                               return out.size();
                           },
                           statements});
        }
        ops.push_back({"loadBiletSpecialities",
                       [&] {
                           std::vector<CSpecRec> out;
                           loadBiletSpecialities(facts.folderTicketId, out);
                           return out.size();
                       },
                       {"WITH RECURSIVE t AS (SELECT razdel_id AS id FROM bilet_razdel_rec WHERE bilet_id = " + T +
                            " UNION SELECT r.id FROM razdel_rec r JOIN t ON r.id_parent = t.id) SELECT l.kod_vopros, "
                            "l.kod_spec FROM listquest_rec l JOIN t ON l.kod_vopros = t.id ORDER BY l.kod_vopros",
                        "SELECT * FROM spec_rec WHERE kod = " + n(ticket.spec_id)}});
        // Only this operation's index is kept; its row is the only one that gets a memory figure.
        const std::size_t statisticsOp = ops.size();
        ops.push_back({"loadAnswerStatistics",
                       [] {
                           std::vector<CAnswerStatRow> rows;
                           loadAnswerStatistics(rows);
                           return rows.size();
                       },
                       {"SELECT razdelID, wopros, t_nach, t_con, true_error, id_kontr_rec FROM wopr_rec WHERE "
                        "id_kontr_rec IN (SELECT id FROM kontr_rec WHERE is_deleted = 0)",
                        "SELECT id, bilet_id, tknach, tkkon, id_time_rec FROM kontr_rec WHERE is_deleted = 0",
                        "SELECT t.id, m.Pupil_ID, m.Surname, m.Name, m.Patronymic, m.Cluster, m.kod_spec FROM users "
                        "m, time_rec t WHERE m.is_deleted = 0 AND m.Pupil_ID = t.man_id AND t.is_deleted = 0",
                        "SELECT kod, speciality FROM spec_rec",
                        "SELECT razdel_id, quest_num, spec_id, complexity, is_critical FROM critical_complexity_rec"}});
        ops.push_back({"CReport::build, every student",
                       [] {
                           CReport report;
                           report.createFilter();
                           report.build(CReportFilterRec());
                           return report.getRows().size();
                       },
                       {"SELECT DISTINCT m.Surname, m.Name, m.Patronymic, m.Pupil_ID, m.Cluster, m.kod_spec, m.Sex, "
                        "m.Birth_time, m.Education, spec_rec.speciality, m.Inn FROM users m, spec_rec WHERE "
                        "m.is_deleted = 0 AND m.kod_spec = spec_rec.kod ORDER BY m.Surname, m.Name, m.Patronymic",
                        "SELECT time_rec.man_id, kontr_rec.*, bilet_rec.card_name FROM kontr_rec, bilet_rec, time_rec "
                        "WHERE kontr_rec.is_deleted = 0 AND kontr_rec.bilet_id = bilet_rec.id AND "
                        "kontr_rec.id_time_rec = time_rec.id AND time_rec.is_deleted = 0 AND kontr_rec.regim IN "
                        "(0, 1, 2) ORDER BY time_rec.man_id, kontr_rec.tknach"}});
        ops.push_back({"CRating::getCoefficients",
                       [] {
                           CRating rating;
                           CRatingCoefficients k;
                           rating.getCoefficients(k);
                           // A constant 5 goes into the rows column, whatever keyvalue_rec holds.
                           return std::size_t(5);
                       },
                       {"SELECT * FROM keyvalue_rec"}});
        ops.push_back({"loadSectionList, all nodes",
                       [] {
                           std::vector<CRazdelRec> list;
                           loadSectionList(kSectionListAll, list);
                           return list.size();
                       },
                       {"SELECT * FROM razdel_rec"}});
        ops.push_back({"CSection::selectSections, mode 1",
                       [] {
                           CSectionSelectRec request;
                           request.mode = 1;
                           std::vector<CRazdelRec> list;
                           CSection().selectSections(request, list);
                           return list.size();
                       },
                       {"SELECT * FROM razdel_rec"}});
        {
            // the bank's search: every node read, the names matched one by one
            const std::string word = utf8ToCp1251("СИГНАЛ");
            // The word is captured by value. The rows column shows the number of matches, while
            // the raw side only reads the table and does no matching.
            ops.push_back({"section search over selectSections",
                           [word] {
                               CSectionSelectRec request;
                               request.mode = 1;
                               std::vector<CRazdelRec> list;
                               CSection().selectSections(request, list);
                               const CStringSearcher searcher(false, false, word);
                               std::size_t found = 0;
                               for (const CRazdelRec& rec : list)
                                   found += searcher.match(rec.razdel) ? 1 : 0;
                               return found;
                           },
                           {"SELECT * FROM razdel_rec"}});
        }
        ops.push_back({"CReport::loadControl + getAnswers, one run",
                       [&] {
                           CReport report;
                           report.loadControl(facts.answeredRunId);
                           std::vector<CQuestResultRow> answers;
                           report.getAnswers(answers);
                           return answers.size();
                       },
                       {"SELECT * FROM kontr_rec WHERE id = " + n(facts.answeredRunId),
                        "SELECT m.*, s.razdel FROM wopr_rec m, razdel_rec s WHERE m.id_kontr_rec = " +
                            n(facts.answeredRunId) + " AND s.id = m.razdelID"}});
        ops.push_back({"loadStudentsOfGroups, all, sorted by name",
                       [] {
                           std::vector<CUserRec> out;
                           // The raw statement adds ORDER BY u.Name to stand for the sorted call;
                           // the next operation passes 0 and has no ORDER BY.
                           loadStudentsOfGroups(out, {}, 1);
                           return out.size();
                       },
                       {"SELECT * FROM users u, spec_rec s WHERE u.kod_spec = s.kod AND u.is_deleted = 0 ORDER BY "
                        "u.Name"}});
        ops.push_back({"loadStudentsOfGroups, all",
                       [] {
                           std::vector<CUserRec> out;
                           loadStudentsOfGroups(out, {}, 0);
                           return out.size();
                       },
                       {"SELECT * FROM users u, spec_rec s WHERE u.kod_spec = s.kod AND u.is_deleted = 0"}});
        ops.push_back({"loadStudentGroupNames",
                       [] {
                           std::vector<std::string> out;
                           loadStudentGroupNames(out);
                           return out.size();
                       },
                       {"SELECT DISTINCT u.Cluster FROM users u, spec_rec s WHERE u.kod_spec = s.kod AND "
                        "u.is_deleted = 0"}});
        // Gives 0 or 1 rows; the raw statement quotes the group name through sqlQuoted and stops
        // at the first row with LIMIT 1.
        ops.push_back({"groupHasMembers",
                       [&] { return std::size_t(groupHasMembers(group) ? 1 : 0); },
                       {"SELECT 1 FROM users u, spec_rec s WHERE u.kod_spec = s.kod AND u.is_deleted = 0 AND "
                        "u.Cluster = " +
                        sqlQuoted(group) + " LIMIT 1"}});

        // The table is printed as Markdown, one row per operation, as soon as that operation
        // finishes.
        std::printf("| operation | rows | ours ms | raw ms | ratio | statements (+pings) | peak MiB ours / raw |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        for (std::size_t i = 0; i < ops.size(); ++i) {
            Operation& op = ops[i];
            // An empty --only text matches every name, because find("") returns 0.
            if (op.name.find(only) == std::string::npos)
                continue;
            // Each side's runs as a block, its own warm run first: run in turn, the memory that one
            // side takes and gives back (the growing of a list, a result held whole) would be paid
            // by the other, and a side that churns the heap would hide behind a plain fetch slowed
            // as much. Two rounds; each side's better block counts, so neither pays for what ran
            // before it.
            auto timed = [&](const std::function<void()>& work) {
                work();  // warm: the server's buffers and the program's caches hold what it reads
                std::vector<double> times;
                double spent = 0;
                // Stops after `runs` runs, or, from the fourth run on, once 3 seconds are spent.
                // With runs 10 and 2 s per run, three runs happen; with 0.1 s per run, all ten
                // happen.
                for (int r = 0; r < runs && (r < 3 || spent < 3); ++r) {
                    times.push_back(seconds(work));
                    spent += times.back();
                }
                return median(times);
            };
            double p = 0;
            double o = 0;
            // Each round times the raw side first and then ours. Each side keeps the smaller of
            // its two medians.
            for (int round = 0; round < 2; ++round) {
                const double rawMedian = timed([&] { raw.fetch(op.raw); });
                const double oursMedian = timed([&] { op.ours(); });
                p = round == 0 ? rawMedian : std::min(p, rawMedian);
                o = round == 0 ? oursMedian : std::min(o, oursMedian);
            }
            // The counts are taken around one more untimed call, so the statement and ping columns
            // describe exactly one call of ours.
            const SentCount before = sentByGlobal();
            const std::size_t rows = op.ours();
            const SentCount after = sentByGlobal();
            std::string memory = "-";
            // Memory is measured only for the statistics operation; every other row shows "-".
            if (i == statisticsOp) {
                const std::size_t ours = peakGrowth([&] { op.ours(); });
                const std::size_t plain = peakGrowth([&] { raw.fetch(op.raw); });
                memory = mib(ours) + " / " + mib(plain);
            }
            // The ratio is ours over raw, so 12 ms against 4 ms prints 3.00x. A raw time of 0
            // prints 0.00x rather than dividing by it.
            std::printf("| %s | %zu | %s | %s | %.2fx | %lld (+%lld) | %s |\n", op.name.c_str(), rows,
                        millis(o).c_str(), millis(p).c_str(), p > 0 ? o / p : 0.0, after.statements - before.statements,
                        after.pings - before.pings, memory.c_str());
            // Flushed row by row, so the rows measured so far are visible even if a later
            // operation throws.
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        // Any exception ends the whole table: the rows already printed stay, and the program exits
        // with 1.
        std::fprintf(stderr, "vez_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
