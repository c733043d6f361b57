/*
 * Keeps one process-wide Source holding the generator state and a test feed with its read
 * position. nextRandom reads from the feed while it is nonempty, and otherwise steps the
 * generator.
 */
#include "data/Random.h"

#include <cstdint>

namespace {

struct Source {
    std::uint32_t state = 1;
    std::vector<int> feed;
    std::size_t next = 0;
};

Source& source()
{
    static Source s;
    return s;
}

}  // namespace

void seedRandom(unsigned seed)
{
    source().state = seed;
}

int nextRandom()
{
    Source& s = source();
    if (!s.feed.empty()) {
        if (s.next >= s.feed.size())
            s.next = 0;
        const int v = s.feed[s.next++] % (kRandomMax + 1);
        // The % operator keeps the sign, so a negative feed value is shifted up: -1 gives 32767.
        return v < 0 ? v + kRandomMax + 1 : v;
    }
    // The classic portable 15-bit generator: a linear congruence, high bits taken.
    s.state = s.state * 1103515245u + 12345u;
    return static_cast<int>((s.state / 65536u) % 32768u);
}

int random_index(int n)
{
    if (n <= 0)
        return 0;
    const long long r1 = nextRandom();
    const long long r2 = nextRandom();
    // Two draws are combined into a 30-bit value, so an n above 32768 can still reach every index.
    return static_cast<int>((r1 * (kRandomMax + 1) + r2) % n);
}

void setRandomFeed(std::vector<int> values)
{
    Source& s = source();
    s.feed = std::move(values);
    s.next = 0;
}

void clearRandomFeed()
{
    setRandomFeed({});
}
