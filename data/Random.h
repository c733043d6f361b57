#pragma once

// The program's one source of random values, 0 to 32767, and the two ways the model draws from
// it. The formulas assume exactly that range, whatever the platform's rand() gives.

#include <cstddef>
#include <utility>
#include <vector>

inline constexpr int kRandomMax = 32767;

// Restarts the sequence; the start-up passes the current time.
void seedRandom(unsigned seed);

// The next value, 0 to 32767.
int nextRandom();

// (r1 * 32768 + r2) mod n of two successive values; 0 when n is not above 0.
int random_index(int n);

// For k = 1 to size - 1 in turn, the element at k changes places with the one at
// random_index(k + 1). Every random step of ticket assembly shuffles this way.
template <class RandomIt>
void shuffleRandom(RandomIt first, RandomIt last)
{
    const std::ptrdiff_t m = last - first;
    for (std::ptrdiff_t k = 1; k < m; ++k) {
        const std::ptrdiff_t j = random_index(static_cast<int>(k + 1)) % (k + 1);
        using std::swap;
        swap(first[k], first[j]);
    }
}

template <class T>
void shuffleRandom(std::vector<T>& list)
{
    shuffleRandom(list.begin(), list.end());
}

// Test seam: while a feed is set, values come from it in turn (starting again at its beginning
// when it runs out), each taken modulo 32768; an empty feed puts the generator back.
void setRandomFeed(std::vector<int> values);
void clearRandomFeed();

// Sets a feed for its lifetime.
class ScopedRandomFeed {
public:
    explicit ScopedRandomFeed(std::vector<int> values) { setRandomFeed(std::move(values)); }
    ~ScopedRandomFeed() { clearRandomFeed(); }
    ScopedRandomFeed(const ScopedRandomFeed&) = delete;
    ScopedRandomFeed& operator=(const ScopedRandomFeed&) = delete;
};
