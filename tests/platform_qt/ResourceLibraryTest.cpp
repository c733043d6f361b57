/*
 * Tests ResourceLibrary, which parses a library image from a file or from bytes, and
 * ResourceSearch, which looks up numbered resources across several libraries. The parse must
 * refuse any damaged, cut or foreign data, and it must never read past the end of the buffer. A
 * compressed entry is refused at load when the size it claims does not match what it unpacks to. A
 * library that loads can list its folders, read its files, and register under a root that QFile
 * then reads through. The search tries the language library first, then the resource library, then
 * whatever is registered at the program root.
 */
#include "platform/qt/ResourceLibrary.h"

#include "support_qt/RccWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <zlib.h>

#include <sys/resource.h>

namespace {

// Folder of built outputs, fixed when the tests are built; the real library files are read from
// here.
const QString kBin = QStringLiteral(VEZ_BIN_DIR);

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened, so a missing build output shows up as
    // an empty or short read rather than an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray pngPixel()
{
    QImage image(2, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A compressed entry as a library stores it: the size it claims, then a zlib stream of times
// copies of the text, made a piece at a time so that a large one costs no memory here.
QByteArray packedEntry(quint32 claimed, const QByteArray& text, int times = 1)
{
    QByteArray out;
    // The claimed size is written big-endian ahead of the stream and is free to disagree with the
    // stream, which the refusal tests rely on.
    rccwriter::putBe32(out, claimed);
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    char buf[65536];
    for (int i = 0; i < times; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
        z.avail_in = uInt(text.size());
        // Only the last pass finishes the stream, so all times copies form one continuous deflate
        // stream; with times = 64 and 1 MiB of zeros, that is 64 MiB unpacked.
        const int flush = i + 1 == times ? Z_FINISH : Z_NO_FLUSH;
        // deflate is called again while it fills the whole 64 KiB buffer, since more output may
        // still be pending.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, qsizetype(sizeof buf - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

class ResourceSearchTest : public ::testing::Test {
protected:
    // resourceSearch() is shared by every test, so the libraries one test sets must not stay in
    // use for the next.
    void TearDown() override { resourceSearch().reset(); }
};

}  // namespace

TEST(ResourceLibrary, ReadsTheBuiltLibraries)
{
    for (const char* name : {"Languages/vezrus.lng", "Languages/vezeng.lng", "Languages/vezlat.lng"}) {
        const auto lib = ResourceLibrary::load(kBin + "/" + name);
        ASSERT_TRUE(lib) << name;
        EXPECT_TRUE(lib->file("string/300").has_value()) << name;
        EXPECT_TRUE(lib->file("dialog/377.ui").has_value()) << name;
        // A lookup needs the exact path: a neighbouring number is absent.
        EXPECT_FALSE(lib->file("string/299").has_value());
        EXPECT_FALSE(lib->file("string").has_value());  // a folder is no file
    }
    const auto runtime = ResourceLibrary::load(kBin + "/vezrtm.dll");
    ASSERT_TRUE(runtime);
    // file() gives an optional; it is dereferenced here because this entry must exist.
    EXPECT_EQ(runtime->file("version")->trimmed(), QByteArray("5.4.38"));
    const auto res = ResourceLibrary::load(kBin + "/vezres.dll");
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->entries("icon").contains("128.png"));
}

// A damaged file is refused, however it was damaged, and nothing reads past its end.
TEST(ResourceLibrary, RefusesEmptyForeignAndTruncatedFiles)
{
    QTemporaryDir dir;
    EXPECT_FALSE(ResourceLibrary::load(dir.filePath("missing.lng")));
    EXPECT_FALSE(ResourceLibrary::fromData(QByteArray()));
    // The length is passed explicitly because the bytes hold NULs; they look like the start of a
    // program but are no library.
    EXPECT_FALSE(ResourceLibrary::fromData(QByteArray("MZ\x90\0\3\0\0\0 a program, not a library", 34)));
    EXPECT_FALSE(ResourceLibrary::fromData(pngPixel()));

    const QByteArray whole = readAll(kBin + "/Languages/vezrus.lng");
    ASSERT_GT(whole.size(), 100);
    ASSERT_TRUE(ResourceLibrary::fromData(whole));
    // Every proper prefix, from zero bytes up to one byte short of the whole, must be refused.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        // detach the copy, so a read past its end would be a read past a heap block
        const QByteArray part(whole.constData(), n);
        const auto lib = ResourceLibrary::fromData(part);
        if (lib)
            FAIL() << "a library cut at " << n << " of " << whole.size() << " bytes was accepted";
    }
}

TEST(ResourceLibrary, SurvivesCorruptBytes)
{
    const QByteArray whole = readAll(kBin + "/vezres.dll");
    ASSERT_FALSE(whole.isEmpty());
    int refused = 0;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        QByteArray bad = whole;
        // XOR with 0xA5 always changes the byte, one position per copy, over the whole file.
        bad[i] = static_cast<char>(bad[i] ^ 0xA5);
        const auto lib = ResourceLibrary::fromData(bad);
        if (!lib) {
            ++refused;
            continue;
        }
        // whatever survived the check reads within bounds
        for (const QString& folder : lib->entries(""))
            for (const QString& name : lib->entries(folder))
                lib->file(folder + "/" + name);
    }
    // At least one damaged byte must be caught, so the check is not passing everything.
    EXPECT_GT(refused, 0);
}

// A 285-byte library whose compressed menu claims about 750 MB is refused before anything unpacks
// it: the process never grows by the claim.
TEST(ResourceLibrary, RefusesAnEntryClaimingAHugeSize)
{
    const QString path = QStringLiteral(VEZ_SOURCE_DIR) + "/tests/platform_qt/fixtures/claim-750MB-menu.lng";
    ASSERT_EQ(QFile(path).size(), 285);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(ResourceLibrary::load(path));
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss counts kilobytes, so 64 * 1024 allows 64 MiB of peak growth, far below the roughly
    // 750 MB claimed.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes of peak growth";
}

// A compressed entry must unpack to exactly the size it claims. A small library whose entry claims
// a few kilobytes and inflates to 64 MiB is refused as it is loaded, without unpacking the 64 MiB.
TEST(ResourceLibrary, RefusesAnEntryThatUnpacksToOtherThanItsClaim)
{
    const QByteArray zeros(1 << 20, '\0');
    // The entry claims 4096 bytes but holds 64 copies of 1 MiB of zeros; at best compression the
    // whole library stays under 128 KiB.
    const QByteArray bomb = rccwriter::makeRcc({{"menu/128.json", packedEntry(4096, zeros, 64)}}, {"menu/128.json"});
    ASSERT_LT(bomb.size(), 128 * 1024);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(ResourceLibrary::fromData(bomb));
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // A 16 MiB bound means the 64 MiB cannot have been unpacked, even briefly.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes of peak growth";

    const QByteArray text = "{\"menu\": \"\xD4\xE0\xE9\xEB\"}";
    QByteArray truncated = packedEntry(quint32(text.size()), text);
    // Dropping the last three bytes cuts off the end of the zlib stream.
    truncated.chop(3);
    const struct {
        const char* what;
        QByteArray stored;
    } damaged[] = {
        {"one byte more than claimed", packedEntry(quint32(text.size()) - 1, text)},
        {"less than claimed", packedEntry(quint32(text.size()) + 1, text)},
        {"a stream cut short", truncated},
        {"no stream", QByteArray("\0\0\0\x10not zlib at all", 20)},
    };
    for (const auto& c : damaged)
        EXPECT_FALSE(ResourceLibrary::fromData(rccwriter::makeRcc({{"menu/1.json", c.stored}}, {"menu/1.json"})))
            << c.what;

    // an entry that keeps its claim reads back, through us and through Qt
    auto lib = ResourceLibrary::fromData(
        rccwriter::makeRcc({{"menu/1.json", packedEntry(quint32(text.size()), text)}, {"menu/2.json", qCompress("")}},
                           {"menu/1.json", "menu/2.json"}));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->file("menu/1.json"), text);
    EXPECT_EQ(lib->file("menu/2.json"), QByteArray());
    // Once registered, Qt's own resource reader must also unpack the entry to the same text.
    ASSERT_TRUE(lib->registerAt("/packed"));
    EXPECT_EQ(readAll(":/packed/menu/1.json"), text);
}

TEST(ResourceLibrary, RegistersUnderItsOwnRoot)
{
    auto lib = ResourceLibrary::fromData(rccwriter::makeRcc({{"string/300", "1033"}, {"string/7", "seven"}}));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->file("string/7"), QByteArray("seven"));
    QStringList names = lib->entries("string");
    // entries() promises no order; sorted as strings, "300" comes before "7".
    names.sort();
    EXPECT_EQ(names, QStringList({"300", "7"}));
    ASSERT_TRUE(lib->registerAt("/probe"));
    EXPECT_EQ(readAll(":/probe/string/7"), QByteArray("seven"));
    // Destroying the library unregisters its root, so the path vanishes.
    lib.reset();
    EXPECT_FALSE(QFile::exists(":/probe/string/7"));
}

TEST_F(ResourceSearchTest, LanguageLibraryFirstThenResourceLibraryThenProgram)
{
    const QByteArray png = pngPixel();
    auto& search = resourceSearch();
    search.setLanguageLibrary(ResourceLibrary::fromData(rccwriter::makeRcc({{"bitmap/5.png", png}})));
    search.setResourceLibrary(ResourceLibrary::fromData(rccwriter::makeRcc(
        {{"bitmap/5.png", png}, {"bitmap/6.png", png}, {"cursor/105.png", png}, {"cursor/105.json", R"({"hotSpot":[1,2]})"}})));
    auto program = ResourceLibrary::fromData(rccwriter::makeRcc({{"bitmap/6.png", png}, {"bitmap/7.png", png}}));
    // The program's pictures are found only through this registered root.
    ASSERT_TRUE(program->registerAt(ResourceSearch::kProgramRoot));

    // Bitmap 5 is in the language and resource libraries and the language one wins; 6 is in the
    // resource library and the program, and the resource one wins; 7 is only in the program; 8 is
    // nowhere and gives an empty path.
    EXPECT_EQ(search.find(ResourceKind::Bitmap, 5), ":/lng/bitmap/5.png");
    EXPECT_EQ(search.find(ResourceKind::Bitmap, 6), ":/res/bitmap/6.png");
    EXPECT_EQ(search.find(ResourceKind::Bitmap, 7), ":/vez/bitmap/7.png");
    EXPECT_EQ(search.find(ResourceKind::Bitmap, 8), QString());
    // The kind picks the folder, so a bitmap number is not found as an icon.
    EXPECT_EQ(search.find(ResourceKind::Icon, 5), QString());
    EXPECT_EQ(search.bitmap(5).size(), QSize(2, 3));
    EXPECT_TRUE(search.bitmap(8).isNull());
    // The hot spot comes from the JSON stored beside the cursor's PNG.
    EXPECT_EQ(search.cursor(105).hotSpot(), QPoint(1, 2));
    // A cursor that is not found falls back to the one passed in.
    EXPECT_EQ(search.cursor(106, QCursor(Qt::ArrowCursor)).shape(), Qt::ArrowCursor);

    // a library taken out of use is searched no more
    auto previous = search.takeLanguageLibrary();
    ASSERT_TRUE(previous);
    // With the language library taken, bitmap 5 now comes from the resource library.
    EXPECT_EQ(search.find(ResourceKind::Bitmap, 5), ":/res/bitmap/5.png");
}

TEST_F(ResourceSearchTest, ProjectLibrariesHoldTheirPictures)
{
    auto& search = resourceSearch();
    search.setLanguageLibrary(ResourceLibrary::load(kBin + "/Languages/vezrus.lng"));
    search.setResourceLibrary(ResourceLibrary::load(kBin + "/vezres.dll"));
    EXPECT_FALSE(search.bitmap(392).isNull());
    EXPECT_FALSE(search.icon(128).isNull());
    EXPECT_EQ(search.bitmap(211).size(), QSize(4 * 28, 21));
    EXPECT_EQ(search.bitmap(209).size(), QSize(4 * 21, 21));
    EXPECT_EQ(search.bitmap(292).size(), QSize(4 * 16, 15));
    for (int n : {579, 580, 596, 597})
        EXPECT_FALSE(search.bitmap(n).isNull()) << n;
    EXPECT_FALSE(search.cursor(105).pixmap().isNull());
    EXPECT_TRUE(search.animation(584).endsWith("584.gif"));
}
