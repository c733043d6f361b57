#include "platform/qt/ControlLoader.h"

#include <QBuffer>
#include <QUiLoader>
#include <QWidget>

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
    return true;
}

QWidget* findControl(const QWidget& parent, int id)
{
    return parent.findChild<QWidget*>(QStringLiteral("c%1").arg(id));
}
