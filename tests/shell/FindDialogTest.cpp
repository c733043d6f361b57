/*
 * Tests the find box CFindDialog. Its captions come from the language in use. Each press of its
 * find button emits findNext, and Esc emits closing once before the dialog deletes itself. Text
 * typed in a search is first reduced to characters that stored texts can hold, and the box asks
 * about any character it cannot reduce. Controls are reached by their object name, "c" followed by
 * the id, through part.
 */
#include "shell/FindDialog.h"

#include "DialogFrame.h"
#include "LangFixture.h"
#include "support_qt/TypedEntry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

// part returns null when no child of type T has that name, and the checks below dereference its
// result directly.
template <class T>
T* part(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QStringLiteral("c%1").arg(id));
}

}  // namespace

TEST_F(LangTest, FindDialogTakesTheLanguagesTexts)
{
    useLanguage("rus");
    QWidget owner;
    auto* dlg = new CFindDialog(&owner);
    EXPECT_EQ(dlg->windowTitle(), "Найти");
    EXPECT_EQ(part<QPushButton>(dlg, 1)->text(), "Найти далее");
    EXPECT_EQ(part<QPushButton>(dlg, 2)->text(), "Отмена");
    EXPECT_EQ(part<QCheckBox>(dlg, 1040)->text(), "Только слово целиком");
    EXPECT_EQ(part<QCheckBox>(dlg, 1041)->text(), "С учетом регистра");
    EXPECT_EQ(part<QGroupBox>(dlg, 1072)->title(), "Направление");
    EXPECT_EQ(part<QRadioButton>(dlg, 1056)->text(), "Вверх");
    EXPECT_EQ(part<QRadioButton>(dlg, 1057)->text(), "Вниз");
    // arg prints 0xFFFF in decimal, so this label is the child named "c65535".
    EXPECT_EQ(part<QLabel>(dlg, 0xFFFF)->text(), "Что:");

    // a dialog without the find dialog's label is left alone
    QDialog other;
    auto* ok = new QPushButton("Go", &other);
    ok->setObjectName("c1");
    other.setWindowTitle("Other");
    // The button named "c1" and the title stay as they were, because the dialog has no label of
    // the find box.
    localizeStandardDialog(&other);
    EXPECT_EQ(other.windowTitle(), "Other");
    EXPECT_EQ(ok->text(), "Go");
}

TEST_F(LangTest, FindDialogAsksForTheNextMatchAndTellsOfItsClosing)
{
    useLanguage("eng");
    QWidget owner;
    // DisableDirection greys out the direction group, yet searchDown() still reports true.
    QPointer<CFindDialog> dlg = new CFindDialog(&owner, QString(), true, CFindDialog::DisableDirection);
    int requests = 0, closings = 0;
    QObject::connect(dlg, &CFindDialog::findNext, [&] { ++requests; });
    QObject::connect(dlg, &CFindDialog::closing, [&] { ++closings; });
    dlg->show();
    expectFixedFrame(*dlg, "find");
    EXPECT_FALSE(dlg->isModal());
    EXPECT_FALSE(part<QGroupBox>(dlg, 1072)->isEnabled());
    EXPECT_TRUE(dlg->searchDown());

    auto* findNext = part<QPushButton>(dlg, 1);
    // The find button stays disabled while the edit is empty; setting a text enables it, which the
    // click count below depends on.
    EXPECT_FALSE(findNext->isEnabled());  // nothing to find yet
    part<QLineEdit>(dlg, 1152)->setText("Ticket 12");
    part<QCheckBox>(dlg, 1041)->setChecked(true);
    // Two clicks give two findNext signals, and the options are then read back from the dialog.
    findNext->click();
    findNext->click();
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(dlg->findString(), "Ticket 12");
    EXPECT_TRUE(dlg->matchCase());
    EXPECT_FALSE(dlg->matchWholeWord());

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc is sent to the edit rather than the dialog, and it still closes the box: closing is
    // emitted once.
    QCoreApplication::sendEvent(part<QLineEdit>(dlg, 1152), &esc);
    EXPECT_EQ(closings, 1);
    // Running the deferred deletes carries out the box's self-deletion, which the QPointer then
    // shows as null. requests staying at 2 shows that closing did not ask for a search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());  // it deletes itself
    EXPECT_EQ(requests, 2);
}

// A text typed with characters no stored text can hold is not sought as "?": letters with marks
// are sought as their plain letters, as names are stored; any other such character is named.
TEST_F(LangTest, FindDialogNamesCharactersNoStoredTextHolds)
{
    useLanguage("lat");
    QWidget owner;
    QPointer<CFindDialog> dlg = new CFindDialog(&owner);
    int requests = 0;
    QObject::connect(dlg, &CFindDialog::findNext, [&] { ++requests; });
    auto* edit = part<QLineEdit>(dlg, 1152);
    edit->setFocus();
    vez::test::typeText(edit, QString::fromUtf8(u8"Bērziņš"));
    // The marked letters are sought as plain letters: findString holds the plain form, and one
    // request goes out.
    part<QPushButton>(dlg, 1)->click();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(dlg->findString(), QStringLiteral("Berzins"));

    edit->clear();
    vez::test::typeText(edit, QString::fromUtf8(u8"Straße"));
    // ß has no plain form, so the box asks a question naming it, which is answered with OK. The
    // empty queue proves the question was asked, and requests staying at 1 proves nothing was
    // sought.
    modal::queueAnswer(modal::Answer::button(QString::fromUtf8(u8"\"ß\""), IDOK));
    part<QPushButton>(dlg, 1)->click();
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(requests, 1);

    edit->clear();
    vez::test::typeText(edit, QString::fromUtf8(u8"Иванов €"));
    // Cyrillic letters and the euro sign pass with no answer queued, and the search is requested.
    part<QPushButton>(dlg, 1)->click();
    EXPECT_EQ(requests, 2);
    // The box never closed itself here, so the test deletes it.
    delete dlg;
}
