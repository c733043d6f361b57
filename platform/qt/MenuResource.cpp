/*
 * Turns the JSON form of menu, accelerator and toolbar resources into plain structs, and builds Qt
 * menus from the menu structs. readEntries walks the menu tree into MenuEntry values. fillMenu
 * hands those values to addEntries, which recurses to make submenus and actions. A toolbar also
 * takes a picture strip stored beside its resource, and image() cuts that strip into button-sized
 * pieces.
 */
#include "platform/qt/MenuResource.h"

#include "platform/qt/ResourceLibrary.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>

namespace {

std::vector<MenuEntry> readEntries(const QJsonArray& items)
{
    std::vector<MenuEntry> out;
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        MenuEntry e;
        // Missing keys read as defaults: false, 0 and an empty text. So an entry with only a text
        // and no items has command 0.
        e.separator = o.value(QLatin1String("separator")).toBool();
        e.command = o.value(QLatin1String("id")).toInt();
        e.text = o.value(QLatin1String("text")).toString();
        if (o.contains(QLatin1String("items")))
            e.items = readEntries(o.value(QLatin1String("items")).toArray());
        out.push_back(std::move(e));
    }
    return out;
}

void addEntries(QWidget* target, const std::vector<MenuEntry>& entries)
{
    auto* menu = qobject_cast<QMenu*>(target);
    auto* bar = qobject_cast<QMenuBar*>(target);
    for (const MenuEntry& e : entries) {
        if (e.separator) {
            if (menu)
                menu->addSeparator();
            else if (bar)
                bar->addSeparator();
        } else if (!e.items.empty() || e.command == 0) {
            // If the target is neither a QMenu nor a QMenuBar, separators and popups are dropped,
            // but commands are still added as actions.
            QMenu* sub = menu ? menu->addMenu(e.text) : bar ? bar->addMenu(e.text) : nullptr;
            if (sub)
                addEntries(sub, e.items);
        } else {
            auto* action = new QAction(e.text, target);
            // Command 57601 gives an action named "c57601" with data 57601. findCommand and
            // trackPopupMenu read that data.
            action->setObjectName(QStringLiteral("c%1").arg(e.command));
            action->setData(e.command);
            target->addAction(action);
        }
    }
}

}  // namespace

std::optional<std::vector<MenuEntry>> parseMenu(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject() || !doc.object().value(QLatin1String("items")).isArray())
        return std::nullopt;
    return readEntries(doc.object().value(QLatin1String("items")).toArray());
}

std::optional<std::vector<MenuEntry>> loadMenuResource(int number)
{
    const auto data = resourceSearch().data(ResourceKind::Menu, number);
    return data ? parseMenu(*data) : std::nullopt;
}

void fillMenu(QWidget* menuOrBar, const std::vector<MenuEntry>& entries)
{
    if (menuOrBar)
        addEntries(menuOrBar, entries);
}

std::vector<AcceleratorEntry> parseAccelerators(const QByteArray& json)
{
    std::vector<AcceleratorEntry> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).object().value(QLatin1String("keys")).toArray()) {
        const QJsonObject o = v.toObject();
        AcceleratorEntry a;
        a.key = QKeySequence::fromString(o.value(QLatin1String("key")).toString(), QKeySequence::PortableText);
        a.command = o.value(QLatin1String("command")).toInt();
        // An entry is kept only when its key text parsed to a known key and its command is
        // positive. Unreadable JSON yields an empty list, not an error.
        if (!a.key.isEmpty() && a.key[0].key() != Qt::Key_unknown && a.command > 0)
            out.push_back(a);
    }
    return out;
}

std::vector<AcceleratorEntry> loadAcceleratorResource(int number)
{
    const auto data = resourceSearch().data(ResourceKind::Accelerator, number);
    return data ? parseAccelerators(*data) : std::vector<AcceleratorEntry>();
}

QPixmap ToolbarResource::image(int index) const
{
    // With buttons 34 wide, index 2 asks for the square starting at x = 68. A square reaching
    // outside the strip, or a null strip, gives a null pixmap.
    const QRect part(index * buttonSize.width(), 0, buttonSize.width(), buttonSize.height());
    if (index < 0 || strip.isNull() || !strip.rect().contains(part))
        return QPixmap();
    return strip.copy(part);
}

std::optional<ToolbarResource> loadToolbarResource(int number)
{
    const auto data = resourceSearch().data(ResourceKind::Toolbar, number);
    if (!data)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(*data).object();
    const QJsonArray size = o.value(QLatin1String("buttonSize")).toArray();
    ToolbarResource t;
    t.buttonSize = QSize(size.at(0).toInt(), size.at(1).toInt());
    for (const QJsonValue& b : o.value(QLatin1String("buttons")).toArray())
        t.buttons.push_back(b.toInt());
    // A missing or zero buttonSize, or no buttons, rejects the whole toolbar. A missing picture
    // strip does not reject it, but leaves every image() null.
    if (t.buttonSize.isEmpty() || t.buttons.empty())
        return std::nullopt;
    const QString strip = resourceSearch().companion(ResourceKind::Toolbar, number, "png");
    if (!strip.isEmpty())
        t.strip = QPixmap(strip);
    return t;
}
