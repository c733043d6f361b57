/*
 * Tests the export of a protocol list to an .xls file written in code page 1251, and the handing
 * of that file to a protocol opener. The fixture swaps the opener for a recorder: each path it is
 * given goes into `opened`, and `openerWorks` decides what it reports back. SetUp fills a
 * three-column model with four rows. Message boxes and the save dialog are answered through
 * answers queued on the modal seam, so each answer must be queued before the export call that
 * shows its box.
 */
#include "exam/ProtocolExport.h"

#include "shell/LangFixture.h"

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "shell/VEZFileDlg.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QStandardItemModel>
#include <QTemporaryDir>

using modal::Answer;

namespace {

class ProtocolExportTest : public LangTest {
protected:
    void SetUp() override
    {
        useLanguage("rus");
        // The lambda captures `this`, and the fixture ends with each test, so TearDown removes the
        // opener again before the base teardown.
        setProtocolOpener([this](const QString& path) {
            opened << path;
            return openerWorks;
        });
        // a protocol list: caption, value and a third column that is not exported
        const char* rows[][3] = {
            {"Ф.И.О.", "Иванов Иван", "x-hidden"},
            {"Оценка", "07", "y-hidden"},
            {"Рейтинг", "1.50", "z-hidden"},
            {"<b>&\"x\"", "%s", ""},
        };
        // Each row becomes three items. The fourth row has HTML-special characters in its caption
        // and a printf specifier as its value, so the export's escaping and its literal copying
        // can both be checked.
        for (const auto& r : rows) {
            QList<QStandardItem*> items;
            for (const char* t : r)
                items << new QStandardItem(QString::fromUtf8(t));
            list.appendRow(items);
        }
    }
    void TearDown() override
    {
        setProtocolOpener(nullptr);
        LangTest::TearDown();
    }

    // Returns an empty array when the file cannot be opened, so a later contains check fails
    // instead of throwing.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The error box with its caption, answered with OK.
    static Answer errorBox(const char* text)
    {
        // The answer is matched by the box's text. The title is checked against the Russian word
        // because SetUp selected the "rus" language. IDOK closes the box the way a user would.
        return Answer::action(QString::fromUtf8(text), [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Ошибка"));
            d.done(IDOK);
        });
    }

    QStandardItemModel list;
    QStringList opened;
    bool openerWorks = true;
    QTemporaryDir folder;
};

}  // namespace

TEST_F(ProtocolExportTest, WritesTheFirstTwoColumnsIn1251AndOpensTheFile)
{
    const QString path = folder.filePath("user_report.xls");
    ASSERT_TRUE(exportListToExcel(path, nullptr, list));
    EXPECT_EQ(opened, QStringList{path});
    const QByteArray bytes = read(path);
    EXPECT_TRUE(bytes.contains("\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED"));  // "Иванов Иван" in 1251
    // "07" and "1.50" are expected as text cells exactly as written.
    EXPECT_TRUE(bytes.contains("<td class=txt>07</td>"));
    EXPECT_TRUE(bytes.contains("<td class=txt>1.50</td>"));
    EXPECT_TRUE(bytes.contains("<td class=txt>&lt;b&gt;&amp;&quot;x&quot;</td>"));
    EXPECT_TRUE(bytes.contains("<td class=txt>%s</td>"));
    // No "hidden" anywhere shows the third column is never written, and the four `<tr ` tags match
    // the four list rows.
    EXPECT_FALSE(bytes.contains("hidden"));
    EXPECT_EQ(bytes.count("<tr "), 4);
}

TEST_F(ProtocolExportTest, AFailedWriteOrOpenerIsToldWithItsMessage)
{
    // the folder is missing: nothing written, nothing opened
    modal::queueAnswer(errorBox("Ошибка сохранения файла, файл с таким именем может быть открыт"));
    // The subfolder does not exist, so the write fails: the queued error box is consumed, the call
    // returns false and the opener is never called.
    EXPECT_FALSE(exportListToExcel(folder.filePath("missing/user_report.xls"), nullptr, list));
    EXPECT_TRUE(opened.isEmpty());

    // no program opens it: the file stays, the export counts as done, and the box says where the
    // file lies and that no program is set to open it
    openerWorks = false;
    const QString path = folder.filePath("p.xls");
    modal::queueAnswer(Answer::action("Файл сохранён: ", [&](QDialog& d) {
        EXPECT_EQ(modal::identityText(d), "Файл сохранён: " + path
                + "\nНи одна программа не назначена для открытия файлов этого типа, поэтому файл не открыт.");
        EXPECT_NE(d.windowTitle(), QStringLiteral("Ошибка"));
        d.done(IDOK);
    }));
    EXPECT_TRUE(exportListToExcel(path, nullptr, list));
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_TRUE(read(path).contains("1.50"));
}

TEST_F(ProtocolExportTest, TheSaveDialogProposesTheReportNameAndCancelWritesNothing)
{
    modal::queueAnswer(Answer::action("file", [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        // The filter must be the part of language text 3201 before the first '|', and the proposed
        // file name must be text 3204.
        EXPECT_EQ(f.nameFilters(), QStringList{loadLangString(3201).section(QLatin1Char('|'), 0, 0)});
        EXPECT_EQ(f.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(f.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(f.defaultSuffix(), "xls");
        EXPECT_EQ(f.selectedFiles().value(0).section('/', -1), loadLangString(3204));
        f.setDirectory(folder.path());
        // The name is chosen without a suffix. The "xls" default suffix turns it into
        // protocol.xls, which is the path the opener receives.
        f.selectFile(folder.filePath("protocol"));
        d.accept();
    }));
    ASSERT_TRUE(exportListWithSaveDialog(nullptr, list));
    EXPECT_EQ(opened, QStringList{folder.filePath("protocol.xls")});

    // A rejected dialog makes the call return false and leaves the opener's count at one.
    modal::queueAnswer(Answer::result("file", QDialog::Rejected));
    EXPECT_FALSE(exportListWithSaveDialog(nullptr, list));
    EXPECT_EQ(opened.size(), 1);
}
