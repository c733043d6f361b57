// A window-manager suite on a machine where it cannot run (no virtual display, no window manager):
// ctest, as the test command runs it, reports its entry as not run, not as passed. The entries
// are made as the build makes them (this program's own list of suites), with the display and the
// window manager taken away.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// This program's ctest entries as the build lists them, written into `folder` with no virtual X
// server and no window manager to run them under.
bool writeEntriesWithoutWindowManager(const QString& folder)
{
    QFile include(QStringLiteral(VEZ_PLATFORM_QT_TESTS_INCLUDE));
    if (!include.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(include.readAll());
    const QRegularExpression entries(QStringLiteral("^include\\(.*SuiteEntries\\.cmake.*\\)$"),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = entries.match(text);
    if (!m.hasMatch())
        return false;
    text.insert(m.capturedStart(), QStringLiteral("set(OUT [==[%1/suites.cmake]==])\nset(XVFB_RUN \"\")\nset(WM_RUN \"\")\n")
                                       .arg(folder));
    QFile out(folder + QStringLiteral("/CTestTestfile.cmake"));
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) > 0;
}

}  // namespace

TEST(WmSuiteEntriesTest, AWindowManagerSuiteThatCannotRunIsReportedAsNotRun)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(writeEntriesWithoutWindowManager(folder.path()));
    QProcess ctest;
    ctest.setProcessChannelMode(QProcess::MergedChannels);
    ctest.setWorkingDirectory(folder.path());
    ctest.start(QStringLiteral(VEZ_CTEST), {QStringLiteral("-R"), QStringLiteral("\\.WmDeskTest$")});
    ASSERT_TRUE(ctest.waitForFinished(240000));
    const QString said = QString::fromUtf8(ctest.readAll());
    EXPECT_TRUE(said.contains(QRegularExpression(QStringLiteral("vez_platform_qt_tests\\.WmDeskTest[ .]*\\*+Skipped"))))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QRegularExpression(QStringLiteral("did not run:\\s+\\d+ - vez_platform_qt_tests\\.WmDeskTest \\(Skipped\\)"))))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Passed"))) << said.toStdString();
}
