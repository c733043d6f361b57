/*
 * Paints the document area with a solid fill and a centred picture, and watches its viewport for
 * document windows. Each sub-window polished under the viewport gets one shared proxy style that
 * keeps a maximised window's title bar in the area. Show and title-change events of the area's own
 * sub-windows become the documentShown and documentRenamed signals.
 */
#include "shell/MFrameClient.h"

#include "platform/core/ProgramFolder.h"

#include <QChildEvent>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>

namespace {

// Keeps a maximised document window's title bar inside the area (instead of merging its buttons
// into the menu bar and its title into the frame's).
class DocumentWindowStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_Workspace_FillSpaceOnMaximize)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

CMFrameClient::CMFrameClient(QWidget* parent, const QString& picturePath) : QMdiArea(parent)
{
    const QString path =
        picturePath.isEmpty() ? QString::fromStdString(getExeFolder()) + QStringLiteral("background.bmp") : picturePath;
    m_picture.load(path);
    m_childStyle = new DocumentWindowStyle;
    // Parented to the area so it is deleted with it; every sub-window shares this one instance.
    m_childStyle->setParent(this);
    viewport()->installEventFilter(this);
}

bool CMFrameClient::eventFilter(QObject* watched, QEvent* event)
{
    // polished, not added: a window is added while it is still being constructed
    if (watched == viewport() && event->type() == QEvent::ChildPolished)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
            if (sub->style() != m_childStyle)
                sub->setStyle(m_childStyle);
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && sub->mdiArea() == this) {
            if (event->type() == QEvent::Show)
                emit documentShown(sub);
            else
                emit documentRenamed(sub);
        }
    // Every event goes on to QMdiArea, so its own handling still runs.
    return QMdiArea::eventFilter(watched, event);
}

void CMFrameClient::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Only the damaged rectangle is refilled.
    painter.fillRect(event->rect(), QColor::fromRgb(kFillColour));
    if (m_picture.isNull())
        return;
    // Worked out once: an 800x600 viewport and a 200x100 picture give (300, 250), kept after any
    // resize.
    if (!m_position) {
        const QRect area = viewport()->rect();
        m_position = QPoint(area.width() / 2 - m_picture.width() / 2, area.height() / 2 - m_picture.height() / 2);
    }
    painter.drawPixmap(*m_position, m_picture);
}
