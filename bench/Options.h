#pragma once

// The options the benchmarks share: --scale S, --dir FOLDER, --only TEXT, and --runs N where the
// program repeats its measures.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

struct BenchOptions {
    double scale = 1.0;
    std::string dir;
    int runs = 9;
    std::string only;
};

// Exits with the usage line on an unknown or incomplete option, or a scale that is no positive number.
inline BenchOptions parseBenchOptions(int argc, char** argv, const char* usage, bool withRuns)
{
    BenchOptions o;
    auto fail = [usage] {
        std::fprintf(stderr, "usage: %s\n", usage);
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            fail();
        if (a == "--scale")
            o.scale = std::strtod(argv[++i], nullptr);
        else if (a == "--dir")
            o.dir = argv[++i];
        else if (a == "--runs" && withRuns)
            o.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only")
            o.only = argv[++i];
        else
            fail();
    }
    if (!(o.scale > 0))
        fail();
    return o;
}
