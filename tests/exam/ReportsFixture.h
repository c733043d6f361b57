#pragma once

// The report windows' tests: the shell's database fixture (Russian library in use) over a results
// database made here: students, their sessions, runs and answers.

#include "shell/ShellDbFixture.h"

#include "data/DataCall.h"
#include "exam/ProtocolExport.h"
#include "exam/ResultRowsDlg.h"
#include "exam/WorkProgressDlg.h"
#include "platform/qt/PrintDialog.h"
#include "shell/LangLibrary.h"
#include "shell/PdfText.h"
#include "shell/SelListCtrl.h"
#include "shell/SharedPrinter.h"
#include "support_qt/DialogEnd.h"
#include "data/Group.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ReportsDbTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        // students' group names pass through the unnamed group's shown name
        setUnnamedGroupDisplayName("(no group)");
        for (const char* table : {"time_rec", "kontr_rec", "wopr_rec", "obuts_rec", "users", "spec_rec", "bilet_rec",
                                  "critical_complexity_rec"})
            execStatement(std::string("DELETE FROM ") + table);
    }

    static std::string n(std::int64_t v) { return std::to_string(v); }

    // Runs a 1251 statement (the test source is UTF-8).
    static void sql1251(const std::string& utf8) { execStatement(fromQString(QString::fromStdString(utf8))); }

    // One student with a session and a run of kind, its answers answerCount generated ones.
    static void addRun(int pupil, const char* surname, int run, int kind, std::int64_t start, std::int64_t end,
                       int answerCount = 0, int bilet = 1)
    {
        sql1251("INSERT IGNORE INTO users (Pupil_ID, Surname, Name, Patronymic, Cluster, kod_spec, Inn) VALUES (" +
                n(pupil) + ", '" + surname + "', 'Иван', 'Петрович', 'Группа 1', 1, '11000000" + n(pupil % 100) + "')");
        execStatement("INSERT IGNORE INTO spec_rec (kod, speciality) VALUES (1, 'Driver')");
        execStatement("INSERT INTO time_rec (id, man_id, tnach, tcon) VALUES (" + n(run) + ", " + n(pupil) + ", " +
                      n(start) + ", " + n(end) + ")");
        execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, bilet_id, tknach, tkkon) VALUES (" + n(run) + ", " +
                      n(run) + ", " + n(kind) + ", " + n(bilet) + ", " + n(start) + ", " + n(end) + ")");
        if (answerCount > 0)
            execStatement("INSERT INTO wopr_rec (razdelID, wopros, true_error, id_kontr_rec, t_nach, t_con) "
                          "SELECT 7, seq % 100, seq % 2, " + n(run) + ", " + n(start) + " + seq, " + n(start) +
                          " + seq + 5 FROM seq_1_to_" + n(answerCount));
    }

    // Lets deferred deletions run.
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // What the write's progress window showed when Cancel was pressed in it.
    struct CancelledWrite {
        bool pressed = false;
        QString text;
        int bar = -1;  // thousandths
    };
    // Runs start, which starts writing a report under owner; once atRow rows are written the write
    // waits there until the user has pressed Cancel in its progress window (shown by then).
    static CancelledWrite cancelWriteAt(QObject& owner, std::size_t atRow, const std::function<void()>& start)
    {
        CancelledWrite seen;
        std::atomic<bool> pressed{false};
        CWorkProgressDlg::setProgressObserverForTests([&pressed, atRow](std::size_t n) {
            for (int i = 0; n == atRow && !pressed && i < 6000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (auto* d : owner.findChildren<CReportWriteDlg*>()) {
                auto* bar = d->findChild<QProgressBar*>();
                if (d->isVisible() && d->count() >= atRow && bar->value() > 0 && !pressed) {
                    seen.text = d->findChild<QLabel*>()->text();
                    seen.bar = bar->value();
                    QTest::mouseClick(d->findChild<QPushButton*>("c2"), Qt::LeftButton);
                    pressed = true;
                }
            }
        });
        poll.start(5);
        start();
        poll.stop();
        CWorkProgressDlg::setProgressObserverForTests({});
        seen.pressed = pressed;
        return seen;
    }

    // An answer that waits until the dialog ends by itself (at most a minute).
    static void waitForEnd(QDialog& d) { vez::test::waitForDialogEnd(d); }
};

// The process's time zone is UTC while this lives, so dates and golden files hold anywhere.
class UtcZone {
public:
    UtcZone()
    {
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        savedTz = tz ? tz : "";
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone()
    {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    std::string savedTz;
    bool hadTz = false;
};

// The results windows' tests: the time zone is UTC meanwhile (dates and golden files hold
// anywhere) and the report files that would open are collected in opened.
class ResultRowsTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        setProtocolOpener([this](const QString& path) {
            opened << path;
            return opens;
        });
    }
    void TearDown() override
    {
        setProtocolOpener(nullptr);
        ReportsDbTest::TearDown();
    }

    static QStringList column(const CResultRowsDlg& d, int c)
    {
        QStringList texts;
        for (int r = 0; r < d.list()->GetItemCount(); ++r)
            texts << d.list()->GetItemText(r, c);
        return texts;
    }
    static void click(CResultRowsDlg& d, int id) { d.control<QAbstractButton>(id)->click(); }

    // Prints through button to the PDF file path (the print dialog accepted).
    static void printTo(CResultRowsDlg& d, int button, const QString& path)
    {
        QPrinter pdfPrinter(QPrinter::HighResolution);
        pdfPrinter.setOutputFormat(QPrinter::PdfFormat);
        pdfPrinter.setOutputFileName(path);
        setSharedPrinterForTests(&pdfPrinter);
        modal::queueAnswer(modal::Answer::result(CPrintDialog::kKey, QDialog::Accepted));
        click(d, button);
        setSharedPrinterForTests(nullptr);
    }

    // The text of what button prints, printed to a PDF file.
    static QString printedText(CResultRowsDlg& d, int button)
    {
        QTemporaryDir folder;
        printTo(d, button, folder.filePath("printed.pdf"));
        return pdfPages(folder.filePath("printed.pdf")).join('\f');
    }

    // Exports through button 1296, the save dialog (proposing the library's report name) answered with name in
    // folder; then answers the box the export shows, when given.
    static void exportAs(CResultRowsDlg& d, const QTemporaryDir& folder, const QString& name,
                         std::optional<modal::Answer> then = std::nullopt)
    {
        modal::queueAnswer(modal::Answer::action("file", [&](QDialog& dialog) {
            auto& f = static_cast<QFileDialog&>(dialog);
            EXPECT_EQ(f.selectedFiles().value(0).section('/', -1), loadLangString(3203));
            f.setDirectory(folder.path());
            f.selectFile(folder.filePath(name));
            dialog.accept();
        }));
        if (then)
            modal::queueAnswer(*then);
        click(d, 1296);
    }

    // The bytes equal those of the golden file tests/exam/golden/<name> (VEZ_WRITE_GOLDEN=1 writes
    // it anew).
    static void expectGolden(const QByteArray& bytes, const char* name)
    {
        QFile golden(QStringLiteral(VEZ_SOURCE_DIR "/tests/exam/golden/") + QLatin1String(name));
        if (qEnvironmentVariableIsSet("VEZ_WRITE_GOLDEN") && golden.open(QIODevice::WriteOnly)) {
            golden.write(bytes);
            golden.close();
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(bytes == golden.readAll()) << name;
    }

    // The notice of a report written that no program opened: it names the file, is no error box,
    // and is answered with OK.
    static modal::Answer savedNotOpened(const QString& path)
    {
        return modal::Answer::action(QStringLiteral("Файл сохранён: "), [path](QDialog& d) {
            EXPECT_TRUE(modal::identityText(d).contains(path)) << modal::identityText(d).toStdString();
            EXPECT_TRUE(modal::identityText(d).contains(QStringLiteral("не назначена")));
            EXPECT_NE(d.windowTitle(), QStringLiteral("Ошибка"));
            d.done(IDOK);
        });
    }

    QStringList opened;
    bool opens = true;  // whether a program takes the file

private:
    UtcZone utc;
};
