#include "platform/qt/ChmFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/shell/fixtures";

QByteArray sourceBytes(const char* name)
{
    QFile f(QString::fromStdString((kFixtures / "studybook" / name).string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

}  // namespace

TEST(ChmFile, ObjectsReadBackAsTheirSources)
{
    CChmFile chm(kFixtures / "studybook.chm");
    ASSERT_TRUE(chm.isOpen());
    for (const char* name : {"nachstr.html", "page2.html", "images/pic.png"}) {
        const auto bytes = chm.read(QString("/") + name);
        ASSERT_TRUE(bytes) << name;
        EXPECT_EQ(*bytes, sourceBytes(name)) << name;
    }
    const QStringList all = chm.objects();
    EXPECT_TRUE(all.contains("/nachstr.html"));
    EXPECT_TRUE(all.contains("/images/pic.png"));
    for (const QString& name : all)
        EXPECT_FALSE(name.endsWith('/') || name.startsWith("/#") || name.startsWith("/$")) << name.toStdString();
}

TEST(ChmFile, PathsIgnoreCaseAndLeadingSlash)
{
    CChmFile chm(kFixtures / "studybook.chm");
    ASSERT_TRUE(chm.isOpen());
    EXPECT_TRUE(chm.contains("/Images/PIC.png"));
    EXPECT_TRUE(chm.contains("nachstr.html"));
    EXPECT_EQ(chm.read("/NACHSTR.HTML"), chm.read("/nachstr.html"));
    EXPECT_FALSE(chm.contains("/missing.html"));
    EXPECT_FALSE(chm.read("/missing.html"));
    EXPECT_FALSE(chm.read("/images"));
}

TEST(ChmFile, MissingOrForeignFilesDoNotOpen)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    std::ofstream(folder / "plain.chm") << "not a help file at all, just some text";

    CChmFile chm;
    for (const auto& file : {folder / "absent.chm", folder / "plain.chm", folder}) {
        EXPECT_FALSE(chm.open(file)) << file;
        EXPECT_FALSE(chm.isOpen());
        EXPECT_FALSE(chm.read("/nachstr.html"));
        EXPECT_TRUE(chm.objects().isEmpty());
    }
}

TEST(ChmFile, MoveCarriesTheOpenFile)
{
    CChmFile a(kFixtures / "studybook.chm");
    CChmFile b(std::move(a));
    EXPECT_FALSE(a.isOpen());
    EXPECT_TRUE(b.contains("/page2.html"));
    a = std::move(b);
    EXPECT_TRUE(a.contains("/page2.html"));
}

// The child-process reader: what the file holds comes back; a missing file, a missing page and a
// file that crashes or overruns chmlib are told apart, and none of them touches this process.
TEST(HelpObjectReader, TellsEveryOutcomeApart)
{
    const std::filesystem::path damaged = kFixtures / "damaged";
    const std::filesystem::path notHelp = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/platform_qt/fixtures/claim-750MB-menu.lng";
    struct Case {
        std::filesystem::path file;
        const char* object;
        HelpObject::Status status;
    };
    const Case cases[] = {
        {kFixtures / "studybook.chm", "/nachstr.html", HelpObject::Read},
        {kFixtures / "studybook.chm", "/IMAGES/pic.png", HelpObject::Read},
        {kFixtures / "studybook.chm", "/nosuch.html", HelpObject::NoObject},
        {kFixtures / "absent.chm", "/nachstr.html", HelpObject::NoFile},
        {damaged / "chm-open-fpe.chm", "/nachstr.html", HelpObject::Damaged},
        {damaged / "chm-heap-overflow.chm", "/nachstr.html", HelpObject::Damaged},
        {notHelp, "/nachstr.html", HelpObject::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + c.object);
        const HelpObject o = readHelpObject(c.file, QString::fromLatin1(c.object));
        EXPECT_EQ(o.status, c.status);
        if (c.status == HelpObject::Read)
            EXPECT_EQ(o.bytes, *CChmFile(c.file).read(QString::fromLatin1(c.object)));
        else
            EXPECT_TRUE(o.bytes.isEmpty());
    }
}
