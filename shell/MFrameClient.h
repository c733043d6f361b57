#pragma once

// The main frame's document area: a solid fill with the picture "background.bmp" of the program
// folder in the middle. The picture's place is fixed at the first paint of the run and kept when
// the window is resized later. A maximised document window keeps its own title bar, so the
// frame's title never takes the document's name in brackets.

#include <QMdiArea>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <optional>

class QMdiSubWindow;

class CMFrameClient : public QMdiArea {
    Q_OBJECT
public:
    static constexpr QRgb kFillColour = 0xff328ca0;  // RGB(50, 140, 160)

    // picturePath: empty for the program folder's "background.bmp". A missing or unreadable file
    // leaves only the fill.
    explicit CMFrameClient(QWidget* parent = nullptr, const QString& picturePath = QString());

    bool hasPicture() const { return !m_picture.isNull(); }
    // Where the picture is drawn; nullopt until the first paint.
    std::optional<QPoint> picturePosition() const { return m_position; }

signals:
    // A document window of the area was shown (opened, or shown again), whether or not it was
    // activated: the main window may not be the active one then.
    void documentShown(QMdiSubWindow* window);
    // A document window of the area was renamed.
    void documentRenamed(QMdiSubWindow* window);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStyle* m_childStyle = nullptr;
    QPixmap m_picture;
    std::optional<QPoint> m_position;
};
