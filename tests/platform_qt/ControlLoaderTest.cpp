#include "platform/qt/ControlLoader.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTreeWidget>

namespace {

class CSampleListCtrl : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
};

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
    registerControlClass("CSampleListCtrl", [](QWidget* parent) { return new CSampleListCtrl(parent); });
    QWidget owner;
    QDialog dialog(&owner);
    ASSERT_TRUE(loadLayoutInto(dialog, kLayout));
    EXPECT_EQ(dialog.parentWidget(), &owner);
    EXPECT_EQ(dialog.windowTitle(), "Sample");
    ASSERT_TRUE(qobject_cast<QLabel*>(findControl(dialog, 1003)));
    EXPECT_EQ(qobject_cast<QLabel*>(findControl(dialog, 1003))->text(), "Label");
    EXPECT_TRUE(qobject_cast<QComboBox*>(findControl(dialog, 1011)));
    EXPECT_TRUE(dynamic_cast<CSampleListCtrl*>(findControl(dialog, 1214)));
    EXPECT_EQ(findControl(dialog, 1215), nullptr);
    EXPECT_EQ(findControl(dialog, 1003)->window(), &dialog);
}

TEST(ControlLoader, RefusesWhatIsNoLayout)
{
    QDialog dialog;
    QString error;
    EXPECT_FALSE(loadLayoutInto(dialog, "not a layout", &error));
    EXPECT_FALSE(error.isEmpty());
}
