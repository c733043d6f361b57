#include "platform/qt/ControlLoader.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QUiLoader>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

std::map<QString, ControlFactory>& registry()
{
    static std::map<QString, ControlFactory> factories;
    return factories;
}

class Loader : public QUiLoader {
public:
    explicit Loader(QWidget& root) : m_root(root) {}

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (!parent && !m_rootTaken) {
            m_rootTaken = true;
            return &m_root;
        }
        const auto it = registry().find(className);
        if (it == registry().end())
            return QUiLoader::createWidget(className, parent, name);
        QWidget* w = it->second(parent);
        if (w)
            w->setObjectName(name);
        return w;
    }

private:
    QWidget& m_root;
    bool m_rootTaken = false;
};

// A dialog of one size (a form) is as wide as its controls; a frame narrower than its title shows
// the title cut short. The controls' area is made at least as wide as the title with the frame's
// icon and buttons beside it.
void keepTitleWhole(QWidget& dialog)
{
    QLayout* layout = dialog.layout();
    if (!qobject_cast<QDialog*>(&dialog) || !layout || layout->sizeConstraint() != QLayout::SetFixedSize ||
        dialog.windowTitle().isEmpty())
        return;
    QFont font = QApplication::font();
    font.setBold(true);  // window managers mostly draw titles bold
    constexpr int kFrameIconAndButtons = 110;
    const QMargins margins = layout->contentsMargins();
    const int width = QFontMetrics(font).horizontalAdvance(dialog.windowTitle()) + kFrameIconAndButtons -
                      margins.left() - margins.right();
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // a cell may hold more than one item: a flat spacer over the first row adds no height
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 0, 1,
                      std::max(1, grid->columnCount()));
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->count() > 0 && box->itemAt(0)->widget()) {
        QWidget* first = box->itemAt(0)->widget();
        first->setMinimumWidth(std::max(first->minimumWidth(), width));
    }
}

}  // namespace

void registerControlClass(const QString& className, ControlFactory factory)
{
    registry()[className] = std::move(factory);
}

bool isControlClassRegistered(const QString& className)
{
    return registry().count(className) != 0;
}

bool loadLayoutInto(QWidget& into, const QByteArray& ui, QString* error)
{
    QByteArray data = ui;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    Loader loader(into);
    QWidget* top = loader.load(&buffer);
    if (top != &into) {
        if (error)
            *error = loader.errorString().isEmpty() ? QStringLiteral("the layout has no top widget") : loader.errorString();
        return false;
    }
    keepTitleWhole(into);
    // A layout's geometry gives the window its size; its place (the designer's 0, 0) is not
    // meant: the window is placed as any new one, a dialog centred over its owner.
    if (into.isWindow())
        into.setAttribute(Qt::WA_Moved, false);
    return true;
}

QWidget* findControl(const QWidget& parent, int id)
{
    return parent.findChild<QWidget*>(QStringLiteral("c%1").arg(id));
}
