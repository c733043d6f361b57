// Every dialog layout of the language libraries, shown as it comes from its layout: forms (nothing
// that scrolls) are one size, lists and trees can be made larger, and no control leaves the dialog.
// Layouts whose top is a plain widget are pages and forms shown inside other windows.

#include "DialogFrame.h"
#include "LangFixture.h"
#include "shell/DialogBase.h"
#include "shell/FindDialog.h"
#include "support_qt/CutTexts.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QRegularExpression>

namespace {

// A layout naming a control class of a library this program does not hold builds without that
// control; such a layout is judged where its library is.
bool builtWhole(const QDialog& d, const QByteArray& ui)
{
    static const QRegularExpression widget(QStringLiteral("<widget class=\"[^\"]+\" name=\"([^\"]+)\""));
    const QString text = QString::fromUtf8(ui);
    for (auto it = widget.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (name != d.objectName() && !d.findChild<QWidget*>(name))
            return false;
    }
    return true;
}

bool hasScrollingContent(const QDialog& d)
{
    for (const QAbstractScrollArea* area : d.findChildren<QAbstractScrollArea*>())
        if (area->window() == &d)
            return true;
    return false;
}

}  // namespace

TEST_F(LangTest, FormDialogsAreOneSizeAndHoldTheirControls)
{
    for (const char* language : {"rus", "eng", "lat"}) {
        useLanguage(language);
        QStringList templates = resourceSearch().languageLibrary()->entries(QStringLiteral("dialog"));
        ASSERT_GT(templates.size(), 40) << language;
        int forms = 0;
        for (const QString& entry : templates) {
            const int id = entry.section(QLatin1Char('.'), 0, 0).toInt();
            const QString name = QStringLiteral("%1 (%2)").arg(id).arg(QLatin1String(language));
            const QByteArray ui = resourceSearch().data(ResourceKind::Dialog, id).value_or(QByteArray());
            if (!ui.contains("<widget class=\"QDialog\""))
                continue;
            CDialogBase d(id);
            ASSERT_TRUE(d.isLoaded()) << name.toStdString();
            if (!builtWhole(d, ui))
                continue;
            d.show();
            QApplication::processEvents();
            if (hasScrollingContent(d)) {
                EXPECT_NE(d.minimumSize(), d.maximumSize()) << name.toStdString() << ": a list that cannot grow";
                EXPECT_EQ(controlsOutside(d), "") << name.toStdString();
            } else {
                ++forms;
                expectFixedFrame(d, name);
            }
            d.hide();
        }
        EXPECT_GT(forms, 15) << language;
    }
}

// Every caption of every layout, and of the find box built in code, shows whole in the three
// languages: no label, button, check box, radio button or group box title is wider than the room
// its widget gives it (Latvian "Meklēt nākamo" and "Dzēst piezīmi" were cut).
TEST_F(LangTest, EveryCaptionShowsWholeInEveryLanguage)
{
    for (const char* language : {"rus", "eng", "lat"}) {
        useLanguage(language);
        const QStringList templates = resourceSearch().languageLibrary()->entries(QStringLiteral("dialog"));
        ASSERT_GT(templates.size(), 40) << language;
        for (const QString& entry : templates) {
            const int id = entry.section(QLatin1Char('.'), 0, 0).toInt();
            const QString name = QStringLiteral("%1 (%2)").arg(id).arg(QLatin1String(language));
            const QByteArray ui = resourceSearch().data(ResourceKind::Dialog, id).value_or(QByteArray());
            if (!ui.contains("<widget class=\"QDialog\""))
                continue;
            CDialogBase d(id);
            ASSERT_TRUE(d.isLoaded()) << name.toStdString();
            d.show();
            QApplication::processEvents();
            EXPECT_EQ(cuttexts::cutTexts(d).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
            d.hide();
        }
        CFindDialog* find = new CFindDialog(nullptr, QStringLiteral("abc"));
        find->show();
        QApplication::processEvents();
        EXPECT_EQ(cuttexts::cutTexts(*find).join(QLatin1Char('\n')).toStdString(), "") << "find box, " << language;
        find->close();
        QApplication::processEvents();
    }
}
