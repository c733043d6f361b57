// A print to a file goes to a file beside the chosen one and takes its place only when kept: the
// chosen file keeps its bytes until then, and its permissions after; nothing else stays in the
// folder; the printer names the chosen file again.

#include "platform/qt/PrintFileTarget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

class PrintFileTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file());
    }
    QString file() const { return dir.filePath("report.pdf"); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    void writeEarlier(QFileDevice::Permissions permissions)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kEarlier);
        f.close();
        ASSERT_TRUE(QFile::setPermissions(file(), permissions));
    }
    // One page drawn; the painter ended.
    bool drawPage()
    {
        QPainter painter;
        if (!painter.begin(&printer))
            return false;
        painter.drawText(100, 100, QStringLiteral("page"));
        return painter.end();
    }
    QByteArray bytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    const QByteArray kEarlier = "%PDF-1.4 earlier";
    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
};

}  // namespace

TEST_F(PrintFileTargetTest, KeptReplacesTheFileWithItsPermissionsAndNotKeptLeavesIt)
{
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "not kept");
        writeEarlier(shared);
        {
            CPrintFileTarget target(printer);
            EXPECT_EQ(target.file(), file());
            EXPECT_NE(printer.outputFileName(), file()) << "written beside the chosen file";
            ASSERT_TRUE(drawPage());
            EXPECT_EQ(bytes(), kEarlier) << "the chosen file is untouched while the document is made";
            if (kept)
                EXPECT_TRUE(target.keep());
        }
        if (kept) {
            EXPECT_TRUE(bytes().startsWith("%PDF-1.4\n"));
            EXPECT_EQ(QFile::permissions(file()), shared);
        } else {
            EXPECT_EQ(bytes(), kEarlier);
        }
        EXPECT_EQ(files(), QStringList{QStringLiteral("report.pdf")});
        EXPECT_EQ(printer.outputFileName(), file());
    }
}

TEST_F(PrintFileTargetTest, ANewFileAppearsOnlyWhenKept)
{
    {
        CPrintFileTarget target(printer);
        ASSERT_TRUE(drawPage());
    }
    EXPECT_TRUE(files().isEmpty());
    {
        CPrintFileTarget target(printer);
        ASSERT_TRUE(drawPage());
        EXPECT_TRUE(target.keep());
    }
    EXPECT_EQ(files(), QStringList{QStringLiteral("report.pdf")});
}

// Nothing can be written in a folder that does not exist: the printer is left as it was, and the
// document cannot begin, as before.
TEST_F(PrintFileTargetTest, AFolderThatDoesNotExistLeavesThePrinterAsItWas)
{
    const QString missing = dir.filePath("no-such-folder/report.pdf");
    printer.setOutputFileName(missing);
    CPrintFileTarget target(printer);
    EXPECT_EQ(printer.outputFileName(), missing);
    EXPECT_FALSE(drawPage());
    EXPECT_TRUE(files().isEmpty());
}

// A link to a file: the file it names takes the document, the link stays a link.
TEST_F(PrintFileTargetTest, ALinkKeepsPointingAtTheReplacedFile)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("kept"));
    const QString real = dir.filePath("kept/real.pdf");
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kEarlier);
    }
    ASSERT_TRUE(QFile::link(real, file()));
    {
        CPrintFileTarget target(printer);
        ASSERT_TRUE(drawPage());
        EXPECT_TRUE(target.keep());
    }
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    EXPECT_TRUE(bytes().startsWith("%PDF-1.4\n"));
    EXPECT_EQ(QDir(dir.filePath("kept")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("real.pdf")});
    EXPECT_EQ(printer.outputFileName(), file());
}
