// The fuzz targets' seed corpora replayed in the ordinary build: every seed goes through the same
// steps as in the fuzzer and must come out without a crash.

#include "fuzz/FuzzInputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

template <class Step>
int replay(const char* target, Step step)
{
    const QDir corpus(QStringLiteral(VEZ_SOURCE_DIR) + "/tests/fuzz/" + target);
    int seeds = 0;
    for (const QString& name : corpus.entryList(QDir::Files)) {
        QFile f(corpus.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        SCOPED_TRACE(name.toStdString());
        step(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        ++seeds;
    }
    return seeds;
}

}  // namespace

TEST(FuzzCorpus, SeedsReplayWithoutFault)
{
    EXPECT_GE(replay("fuzz_help_file", vezfuzz::helpFileInput), 3);
    EXPECT_GE(replay("fuzz_resource_library", vezfuzz::resourceLibraryInput), 3);
}
