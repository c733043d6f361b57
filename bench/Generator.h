#pragma once

// A consistent training-centre database of a given size, written into vezdm_db with multi-row
// inserts through a few connections of the generator's own.

#include <cstdint>
#include <vector>

struct BenchSizes {
    int sections = 0;
    int questions = 0;
    int specialities = 0;
    int groups = 0;
    int students = 0;
    int tickets = 0;
    int sessions = 0;
    int runs = 0;
    int answers = 0;
    int learningRuns = 0;
    int attributes = 0;

    // scale 1: about 5,000 nodes, 100,000 questions, 1,000,000 answers; every count at least a few
    static BenchSizes ofScale(double scale);
};

// What the operations of the benchmark pick from the generated rows.
struct BenchFacts {
    int folderId = 0;          // a top folder of the question bank
    int folderNodes = 0;       // nodes of its subtree, itself included
    int controlTicketId = 0;   // a control ticket
    int folderTicketId = 0;    // a ticket whose selectors draw at random from folders
    int answeredRunId = 0;     // a control run with an answer to each of its ticket's questions
    int largestNodeId = 0;     // the question node with the most questions
    int largestNodeQuestions = 0;
    int examTicketId = 0;      // a ticket of forty questions drawn from folders
    std::vector<int> topFolders;
};

class BenchServer;

// The server's database of these sizes: generated when the server's folder is new, else reused
// when it was made for the same sizes; throws std::runtime_error when it holds another size.
// program names the messages on the standard error.
BenchFacts prepareDatabase(const BenchServer& server, const BenchSizes& sizes, const char* program);

// Fills the (empty) database through `lanes` connections of its own that store at once (the same
// rows for any number); throws std::runtime_error on a failed statement or Ctrl+C, the library's
// exception on a failed statement of the global connection.
BenchFacts generateDatabase(const BenchServer& server, const BenchSizes& sizes, bool verbose, int lanes);
// The facts of the database that generateDatabase makes of these sizes (it is deterministic).
BenchFacts factsOf(const BenchSizes& sizes);
