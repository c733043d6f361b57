#pragma once

// The snapshot overlay a Flash item lays over its clip's placeholder: invisible itself, it passes
// left and right button presses on to the question view of the current mode, and at its first
// paint at which it lies wholly inside the view it writes a picture of the placeholder to
// "flashscreen_<n>.bmp" in the program folder (the first free n), from which the item prints the
// clip. It removes that file again when it goes, and only a file it wrote.

#include <QImage>
#include <QString>
#include <QWidget>

class CFlashWnd : public QWidget {
    Q_OBJECT
public:
    // programFolder: where the pictures go; empty for the executable's folder.
    explicit CFlashWnd(QWidget* placeholder = nullptr, const QString& programFolder = QString());
    ~CFlashWnd() override;

    // Where the picture is (or would be) written.
    const QString& snapshotPath() const { return m_path; }
    // The picture has been taken (or there was nothing to take).
    bool taken() const { return m_taken; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void takeSnapshot();

    QString m_folder;
    QString m_path;
    bool m_taken = false;
    bool m_inView = false;
    bool m_wrote = false;
};

// A 32-bit BMP file of the picture: the 14-byte file header and the 40-byte picture header, then
// the rows bottom-up (a positive height), so the picture reads upright.
QByteArray bmpFile(const QImage& picture);

// The snapshot path to write: current when no file has that name; otherwise the first free
// "flashscreen_<n>.bmp" of the folder counting from the current file's number plus one.
QString nextSnapshotPath(const QString& current, const QString& folder);
