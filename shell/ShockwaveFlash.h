#pragma once

// The Flash player control of the question documents' clip items. No player runs here: the
// control is a placeholder that keeps what the items ask of a player (the clip's path, its frame
// count read from the clip's header, the current frame, the play state, the menu flag), draws the
// clip's file name in its frame and reports itself ready. Nothing of a clip but its header is read.
// Members keep the player's names; frames count from 0.

#include <QString>
#include <QWidget>

class CShockwaveFlash : public QWidget {
    Q_OBJECT
public:
    // The player's class id: CreateControl makes nothing for any other.
    static const char* const kClassId;
    // The window style's "visible" bit: a control created with it is shown at once.
    static constexpr unsigned kVisibleStyle = 0x10000000u;
    // The ready state of a control whose clip is loaded (the placeholder always is).
    static constexpr long kReadyStateComplete = 4;

    explicit CShockwaveFlash(QWidget* parent = nullptr);

    // Makes this the player's window: parented, placed at rect, named c<id>, shown when style
    // holds kVisibleStyle. className and context are ignored. Always the player's class id.
    bool Create(const char* className, const QString& windowName, unsigned style, const QRect& rect,
                QWidget* parent, int id, void* context = nullptr);
    // As Create, for a class id: false, and nothing changes, unless it is kClassId.
    bool CreateControl(const QString& classId, const QString& windowName, unsigned style, const QRect& rect,
                       QWidget* parent, int id);

    long GetReadyState() const { return kReadyStateComplete; }
    // Frames of the loaded clip: its header's count (at least 1); 1 when there is no readable header.
    long GetTotalFrames() const { return m_totalFrames; }
    QString GetMovie() const { return m_movie; }
    // Keeps the path, reads the frame count from the file's header and goes to frame 0.
    void SetMovie(const QString& path);
    // The play state only: no frame moves.
    void Play() { m_playing = true; }
    void Stop() { m_playing = false; }
    void StopPlay() { m_playing = false; }
    // Goes to that frame, kept within 0..GetTotalFrames() - 1.
    void GotoFrame(long frame);
    long CurrentFrame() const { return m_frame; }
    // Whether the control offers its own context menu.
    void SetMenu(bool show) { m_menu = show; }

    bool IsPlaying() const { return m_playing; }
    bool menuShown() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_movie;
    long m_totalFrames = 1;
    long m_frame = 0;
    bool m_playing = false;
    bool m_menu = true;
};
