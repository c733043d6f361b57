/*
 * A placeholder widget for Flash clip items. It creates itself only for the player's class id,
 * keeps the clip path and the frame count read from the clip's header, keeps the current frame
 * within that count, and paints a framed box with the clip's file name.
 */
#include "shell/ShockwaveFlash.h"

#include "platform/core/SwfHeader.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <filesystem>

const char* const CShockwaveFlash::kClassId = "{D27CDB6E-AE6D-11CF-96B8-444553540000}";

CShockwaveFlash::CShockwaveFlash(QWidget* parent) : QWidget(parent) {}

bool CShockwaveFlash::Create(const char*, const QString& windowName, unsigned style, const QRect& rect,
                             QWidget* parent, int id, void*)
{
    // The class name is ignored and kClassId passed, so Create never fails on the class id.
    return CreateControl(QString::fromLatin1(kClassId), windowName, style, rect, parent, id);
}

bool CShockwaveFlash::CreateControl(const QString& classId, const QString& windowName, unsigned style,
                                    const QRect& rect, QWidget* parent, int id)
{
    // The comparison ignores case, so a lower-case class id is accepted too.
    if (classId.compare(QLatin1String(kClassId), Qt::CaseInsensitive) != 0)
        return false;
    // Only a different parent calls setParent, which in Qt also hides the widget until it is shown
    // again.
    if (parent != parentWidget())
        setParent(parent);
    // For example, id 7 names the widget "c7".
    setObjectName(QStringLiteral("c%1").arg(id));
    setWindowTitle(windowName);
    setGeometry(rect);
    setVisible((style & kVisibleStyle) != 0);
    return true;
}

void CShockwaveFlash::SetMovie(const QString& path)
{
    m_movie = path;
    m_frame = 0;
    // An empty path reads no file; an unreadable header gives nullopt, so the count falls back to
    // 1.
    const auto frames = path.isEmpty() ? std::nullopt : readSwfFrameCount(std::filesystem::path(path.toStdU16String()));
    // A header count of 0 or below also becomes 1. The count therefore stays at least 1, which
    // keeps GotoFrame's clamp range from being empty.
    m_totalFrames = std::max<long>(1, frames.value_or(1));
    update();
}

void CShockwaveFlash::GotoFrame(long frame)
{
    // With 10 frames, 15 gives 9 and -3 gives 0. Nothing is repainted.
    m_frame = std::clamp(frame, 0L, m_totalFrames - 1);
}

void CShockwaveFlash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The outline rectangle is one pixel smaller, so its right and bottom edges fall inside the
    // widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    const QString name = QFileInfo(m_movie).fileName();
    if (name.isEmpty())
        return;
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(frame.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, name);
}
