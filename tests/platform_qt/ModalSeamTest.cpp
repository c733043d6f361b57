/*
 * Checks the modal seam, which lets a test answer dialogs run through modal::runModal without a
 * user. Answers are queued ahead of time, each naming a dialog by key, by title or by "*". Each
 * run takes the next answer, which may press a button by its c<number> id, send a key, act on the
 * shown dialog, or return a result. A run with no fitting answer, or with one that cannot be
 * carried out, returns -1 and reports a message naming the dialog; Reports collects those messages
 * instead of failing. Answers never used can be listed and cleared.
 */
#include "platform/qt/ModalSeam.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A dialog with an edit, OK (c1, default) and Cancel (c2), named as our dialogs name themselves.
class SampleDialog : public QDialog {
public:
    // setIdentity gives the seam the key and title that answers match and that failure messages
    // name.
    explicit SampleDialog(const QString& key = "900", const QString& title = "Sample")
    {
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName("c1152");
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("c1");
        // OK is the default button, so Enter in the edit presses it.
        ok->setDefault(true);
        auto* cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("c2");
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        // Each button finishes with its own id, 1 or 2, so a button answer's result equals the id
        // pressed.
        connect(ok, &QPushButton::clicked, this, [this] { done(1); });
        connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
        modal::setIdentity(*this, key, title);
        edit->setFocus();
    }
    QLineEdit* edit;
};

// Collects what the seam reports instead of failing the test (the next test start re-arms it).
struct Reports {
    QStringList messages;
    Reports()
    {
        // Each report is kept so that the test can check its wording.
        modal::enableAnswers([this](const QString& m) { messages << m; });
    }
};

}  // namespace

TEST(ModalSeam, AnswersRunInOrderOnTheLiveDialog)
{
    // Four answers for four runs, taken in queue order: by key, by title, for any dialog, then by
    // key again.
    modal::queueAnswer(modal::Answer::button("900", 2));
    modal::queueAnswer(modal::Answer::key("Sample", Qt::Key_Escape));
    modal::queueAnswer(modal::Answer::action("*", [](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("c1152");
        ASSERT_TRUE(edit && edit->isVisible());
        edit->setText("typed");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);  // Enter presses the default button
    }));
    modal::queueAnswer(modal::Answer::result("900", 42));

    SampleDialog dialog;
    // Button 2 is Cancel, so the result is 2, and the dialog is hidden after the run.
    EXPECT_EQ(modal::runModal(dialog), 2);
    EXPECT_FALSE(dialog.isVisible());
    // Escape rejects the dialog, which gives QDialog::Rejected.
    EXPECT_EQ(modal::runModal(dialog), QDialog::Rejected);
    EXPECT_EQ(modal::runModal(dialog), 1);
    EXPECT_EQ(dialog.edit->text(), "typed");
    EXPECT_EQ(modal::runModal(dialog), 42);
    EXPECT_EQ(modal::queuedAnswers(), 0);
}

TEST(ModalSeam, ARunWithoutAnswerFailsNamingTheDialog)
{
    Reports reports;
    // Nothing is queued, so the run returns -1 and the report names the key and the title.
    SampleDialog dialog("box", "Delete the ticket?");
    EXPECT_EQ(modal::runModal(dialog), -1);
    ASSERT_EQ(reports.messages.size(), 1);
    EXPECT_TRUE(reports.messages[0].contains("box \"Delete the ticket?\"")) << reports.messages[0].toStdString();
}

TEST(ModalSeam, TheWrongDialogOrAnAnswerThatCannotBeGivenFails)
{
    Reports reports;
    SampleDialog dialog("377", "Language");
    // The answer is for dialog 378, so the run fails and the report names both dialogs.
    modal::queueAnswer(modal::Answer::button("378", 1));
    EXPECT_EQ(modal::runModal(dialog), -1);
    modal::queueAnswer(modal::Answer::button("377", 1003));  // no such button
    EXPECT_EQ(modal::runModal(dialog), -1);
    // An action that leaves the dialog open is reported as "still open", and the dialog ends up
    // hidden.
    modal::queueAnswer(modal::Answer::action("377", [](QDialog&) {}));  // leaves it open
    EXPECT_EQ(modal::runModal(dialog), -1);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(reports.messages.size(), 3);
    EXPECT_TRUE(reports.messages[0].contains("dialog 377 \"Language\"") && reports.messages[0].contains("378"));
    EXPECT_TRUE(reports.messages[1].contains("no enabled button 1003"));
    EXPECT_TRUE(reports.messages[2].contains("still open"));
}

TEST(ModalSeam, UnusedAnswersAreListedAndCleared)
{
    // Answers that never ran come back as descriptions and are removed from the queue.
    modal::queueAnswer(modal::Answer::button("box", 6));
    modal::queueAnswer(modal::Answer::result("377", 2));
    const QStringList unused = modal::takeUnusedAnswers();
    ASSERT_EQ(unused.size(), 2);
    EXPECT_TRUE(unused[0].contains("button 6") && unused[0].contains("box"));
    EXPECT_EQ(modal::queuedAnswers(), 0);
}
