#pragma once

// Natural order of texts for lists, and the sort every such list uses.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// True when a orders before b: tokens split at " ,.()_:-", whole numbers compared as numbers and
// before other tokens, other tokens by their leading number, then without regard to case.
// Not a strict weak order ("02" and "2", "12a" and "12b" tie; ties need not be transitive), so it
// never goes to std::sort: use stableMergeSort.
bool textTokensLess(std::string_view a, std::string_view b);

// A text split once for textTokensLess, for a sort that compares each text many times.
class TextTokensKey {
public:
    explicit TextTokensKey(std::string_view text);
    friend bool textTokensLess(const TextTokensKey& a, const TextTokensKey& b);

private:
    std::string upper_;
    std::vector<std::pair<std::size_t, std::size_t>> tokens_;  // offset and length in upper_
};

// Stable merge sort that stays in bounds and keeps every element whatever less answers: an
// element of the right run moves ahead only when less(right, left) is true, so equal elements
// keep their input order.
template <class RandomIt, class Less>
void stableMergeSort(RandomIt first, RandomIt last, Less less)
{
    using Value = typename std::iterator_traits<RandomIt>::value_type;
    const std::ptrdiff_t n = last - first;
    if (n < 2)
        return;
    std::vector<Value> buffer;
    buffer.reserve(static_cast<std::size_t>(n));
    // bottom-up: runs of width 1, 2, 4, ... merged pairwise through the buffer
    for (std::ptrdiff_t width = 1; width < n; width *= 2) {
        for (std::ptrdiff_t lo = 0; lo + width < n; lo += 2 * width) {
            const std::ptrdiff_t mid = lo + width;
            const std::ptrdiff_t hi = (n - mid > width) ? mid + width : n;
            buffer.clear();
            std::ptrdiff_t i = lo, j = mid;
            while (i < mid && j < hi) {
                if (less(first[j], first[i]))
                    buffer.push_back(std::move(first[j++]));
                else
                    buffer.push_back(std::move(first[i++]));
            }
            while (i < mid)
                buffer.push_back(std::move(first[i++]));
            while (j < hi)
                buffer.push_back(std::move(first[j++]));
            std::move(buffer.begin(), buffer.end(), first + lo);
        }
    }
}

template <class Container, class Less>
void stableMergeSort(Container& list, Less less)
{
    stableMergeSort(std::begin(list), std::end(list), less);
}

// Appends the words of text to words: runs of characters other than the blank.
void splitBlank(const std::string& text, std::vector<std::string>& words);
