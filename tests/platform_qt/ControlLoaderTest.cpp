/*
 * Checks that a Qt .ui layout loaded into an existing dialog keeps the dialog's owner, applies the
 * dialog's title, builds registered control classes, and makes each control findable by the number
 * in its "c<number>" name. It also checks three other cases. Text that is no layout is refused
 * with an error message. A fixed-size form is widened to fit its bold title. A layout's geometry
 * sets the dialog's size, while the shown dialog is centred over its owner. The class registration
 * in the first test has to come before loading, because that layout names CSampleListCtrl.
 */
#include "platform/qt/ControlLoader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLayout>
#include <QDialog>
#include <QLabel>
#include <QTreeWidget>

namespace {

// A control class outside Qt's own widget set. A layout can create it only through the factory
// registered in the first test.
class CSampleListCtrl : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
};

// The controls are named c<number> and the test finds them by that number. c1214 uses the class
// that customwidgets declares as extending QTreeWidget.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>d900</class>
 <widget class="QDialog" name="d900">
  <property name="windowTitle"><string>Sample</string></property>
  <layout class="QVBoxLayout" name="v">
   <item><widget class="QLabel" name="c1003"><property name="text"><string>Label</string></property></widget></item>
   <item><widget class="QComboBox" name="c1011"/></item>
   <item><widget class="CSampleListCtrl" name="c1214"/></item>
  </layout>
 </widget>
 <customwidgets>
  <customwidget><class>CSampleListCtrl</class><extends>QTreeWidget</extends></customwidget>
 </customwidgets>
</ui>
)";

}  // namespace

TEST(ControlLoader, BuildsTheLayoutIntoTheDialogWithOurControls)
{
    // This runs before loading. Only this factory makes the CSampleListCtrl instance that the
    // dynamic_cast check further down expects.
    registerControlClass("CSampleListCtrl", [](QWidget* parent) { return new CSampleListCtrl(parent); });
    QWidget owner;
    // The dialog already has an owner, and loading must leave that parent in place, as the
    // parentWidget check confirms.
    QDialog dialog(&owner);
    ASSERT_TRUE(loadLayoutInto(dialog, kLayout));
    EXPECT_EQ(dialog.parentWidget(), &owner);
    EXPECT_EQ(dialog.windowTitle(), "Sample");
    ASSERT_TRUE(qobject_cast<QLabel*>(findControl(dialog, 1003)));
    EXPECT_EQ(qobject_cast<QLabel*>(findControl(dialog, 1003))->text(), "Label");
    EXPECT_TRUE(qobject_cast<QComboBox*>(findControl(dialog, 1011)));
    EXPECT_TRUE(dynamic_cast<CSampleListCtrl*>(findControl(dialog, 1214)));
    // 1215 names no control in the layout, so the lookup gives null.
    EXPECT_EQ(findControl(dialog, 1215), nullptr);
    // The controls are built inside the given dialog itself, so their window is that dialog.
    EXPECT_EQ(findControl(dialog, 1003)->window(), &dialog);
}

TEST(ControlLoader, RefusesWhatIsNoLayout)
{
    QDialog dialog;
    QString error;
    // The optional third argument receives the error text when loading fails.
    EXPECT_FALSE(loadLayoutInto(dialog, "not a layout", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A form's frame is as wide as its controls, but never so narrow that its title is cut short; a
// title shorter than the controls changes nothing.
TEST(ControlLoader, AFormIsAtLeastAsWideAsItsTitle)
{
    const QString longTitle = QStringLiteral("A rather long title of a small form with one check box");
    // Grid and box layouts are each tried with a long title and a one-letter title, which gives
    // four cases.
    for (const char* kind : {"QGridLayout", "QVBoxLayout"}) {
        for (const QString& title : {longTitle, QStringLiteral("T")}) {
            SCOPED_TRACE(std::string(kind) + " " + title.toStdString());
            const QString ui = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>d901</class>
 <widget class="QDialog" name="d901"><property name="windowTitle"><string>%1</string></property>
  <layout class="%2" name="top"><property name="sizeConstraint"><enum>QLayout::SetFixedSize</enum></property>
   <item><widget class="QLabel" name="c1"><property name="text"><string>Short and wider text</string></property></widget></item>
  </layout>
 </widget>
</ui>)").arg(title, QLatin1String(kind));
            QDialog dialog;
            ASSERT_TRUE(loadLayoutInto(dialog, ui.toUtf8()));
            dialog.show();
            QFont bold = QApplication::font();
            bold.setBold(true);
            // The title is measured in the application font made bold, and the long-title case
            // holds the dialog's width to at least that.
            const int titleWidth = QFontMetrics(bold).horizontalAdvance(title);
            if (title == longTitle)
                EXPECT_GE(dialog.width(), titleWidth);
            else
                EXPECT_EQ(dialog.width(), dialog.layout()->totalSizeHint().width());
            // SetFixedSize keeps minimum and maximum equal even after the dialog is widened for
            // its title.
            EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "still one size";
        }
    }
}

// A layout's geometry sizes the dialog but does not pin it to the screen's corner: shown, it is
// centred over its owner.
TEST(ControlLoader, ADialogKeepsTheLayoutsSizeAndIsCentredOverItsOwner)
{
    // The geometry is 300 by 200 at 0,0. The size is to be kept but the position is not.
    const char ui[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>d902</class>
 <widget class="QDialog" name="d902">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
  <property name="windowTitle"><string>Placed</string></property>
  <layout class="QVBoxLayout" name="v"><item><widget class="QLabel" name="c1"/></item></layout>
 </widget>
</ui>)";
    QWidget owner;
    // The owner sits away from the screen corner, so a dialog left at 0,0 would fail the centre
    // checks.
    owner.setGeometry(200, 150, 800, 600);
    owner.show();
    QDialog dialog(&owner);
    ASSERT_TRUE(loadLayoutInto(dialog, QByteArray(ui)));
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    const QPoint centre = dialog.frameGeometry().center();
    // The tolerance covers differences between the two windows' frames, and it is wider
    // vertically.
    EXPECT_NEAR(centre.x(), owner.frameGeometry().center().x(), 20);
    EXPECT_NEAR(centre.y(), owner.frameGeometry().center().y(), 40);
}
