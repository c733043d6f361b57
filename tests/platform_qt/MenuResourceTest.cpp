/*
 * Checks loading of menu, accelerator and toolbar resources written as JSON, with toolbar images
 * in a PNG strip, from a resource library built in memory. The fixture builds an rcc archive with
 * makeRcc and installs it as resourceSearch's language library. It then resets the search after
 * each test, so each test sees only these resources. Menus become QMenuBar actions and submenus,
 * accelerator entries that do not read are dropped, and a button's image is cut from the strip.
 */
#include "platform/qt/MenuResource.h"

#include "platform/qt/ResourceLibrary.h"
#include "support_qt/RccWriter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

namespace {

// Lays out a PNG of buttons cells, each w by h, side by side. Cell i is filled with red i*60, so a
// cut image shows which cell it came from: cell 2 is red 120.
QByteArray strip(int buttons, int w, int h)
{
    QImage image(buttons * w, h, QImage::Format_ARGB32);
    for (int i = 0; i < buttons; ++i)
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                image.setPixel(i * w + x, y, qRgb(i * 60, 0, 0));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

class MenuResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Menu 128 has a File submenu holding an item, a separator and a nested submenu, plus one
        // top-level item. Accelerator 128 has two entries that read and two that the test expects
        // to be dropped. Toolbar 191 lists four buttons, one of them 0, with three images in its
        // strip.
        resourceSearch().setLanguageLibrary(ResourceLibrary::fromData(rccwriter::makeRcc({
            {"menu/128.json", R"({"items":[{"text":"&File","items":[{"id":57601,"text":"&Open...\tCtrl+O"},
                {"separator":true},{"text":"Recent","items":[{"id":57616,"text":"1"}]}]},
                {"id":32771,"text":"Sign &in"}]})"},
            {"accelerator/128.json", R"({"keys":[{"key":"Ctrl+F","command":32910},{"key":"F5","command":32768},
                {"key":"Hyper+Nothing","command":1},{"key":"Esc","command":0}]})"},
            {"toolbar/191.json", R"({"buttonSize":[4,3],"buttons":[32771,0,32772,32773]})"},
            {"toolbar/191.png", strip(3, 4, 3)},
        })));
    }
    // Resets the search so later tests do not see this library.
    void TearDown() override { resourceSearch().reset(); }
};

}  // namespace

TEST_F(MenuResourceTest, MenusBecomeActionsAndSubmenus)
{
    const auto menu = loadMenuResource(128);
    ASSERT_TRUE(menu);
    QMenuBar bar;
    // The bar gets two top-level actions: a submenu action for File and a plain action for 32771.
    fillMenu(&bar, *menu);
    ASSERT_EQ(bar.actions().size(), 2);
    QMenu* file = bar.actions()[0]->menu();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->title(), "&File");
    ASSERT_EQ(file->actions().size(), 3);
    EXPECT_EQ(file->actions()[0]->data().toInt(), 57601);
    // A command action carries its id as data and is named c<id>.
    EXPECT_EQ(file->actions()[0]->objectName(), "c57601");
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    ASSERT_TRUE(file->actions()[2]->menu());
    EXPECT_EQ(file->actions()[2]->menu()->actions()[0]->data().toInt(), 57616);
    EXPECT_EQ(bar.actions()[1]->data().toInt(), 32771);
    // There is no menu 129, and JSON that is an array is refused.
    EXPECT_FALSE(loadMenuResource(129));
    EXPECT_FALSE(parseMenu("[1, 2]"));
}

TEST_F(MenuResourceTest, AcceleratorsKeepOnlyKeysThatRead)
{
    const auto keys = loadAcceleratorResource(128);
    // Of the four entries only the first two remain, in their order.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key, QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(keys[0].command, 32910);
    EXPECT_EQ(keys[1].key, QKeySequence(Qt::Key_F5));
    // A missing accelerator resource gives an empty list.
    EXPECT_TRUE(loadAcceleratorResource(6).empty());
}

TEST_F(MenuResourceTest, ToolbarImagesComeFromItsStrip)
{
    const auto bar = loadToolbarResource(191);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->buttons, std::vector<int>({32771, 0, 32772, 32773}));
    EXPECT_EQ(bar->buttonSize, QSize(4, 3));
    // Button images are counted along the strip, so image 2 is the third cell, red 120. Image 3
    // lies past the three cells and comes back null.
    EXPECT_EQ(bar->image(2).toImage().pixelColor(1, 1), QColor(120, 0, 0));
    EXPECT_TRUE(bar->image(3).isNull());
    // There is no toolbar 185.
    EXPECT_FALSE(loadToolbarResource(185));
}
