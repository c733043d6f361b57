#pragma once

// The question documents of the generated bank, made by the program's own items and writer: a
// body of a few lines and 3 to 5 answer variants per question, one of them right, some questions
// with pictures as variants and some with a hint item. The rich texts and pictures come from a
// pool laid out once by the program's objects (their extents as the editor takes them); each
// question's items are placed by the document's own layout and written as the item images a
// save stores. Deterministic for a seed.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

struct BenchItemRow {
    int questNum = 0;
    std::string image;  // the item image of a file_data row
};

class QuestionDocMaker {
public:
    // Lays the pool out; makes an offscreen GUI application for that when the program has none.
    explicit QuestionDocMaker(std::uint32_t seed);
    ~QuestionDocMaker();
    QuestionDocMaker(const QuestionDocMaker&) = delete;
    QuestionDocMaker& operator=(const QuestionDocMaker&) = delete;

    // The items of a node's questions 1 to questions, in the order a save stores them.
    void makeNode(int questions, std::vector<BenchItemRow>& rows);

private:
    struct Pool;
    std::unique_ptr<Pool> pool_;
    std::mt19937 rng_;
};
