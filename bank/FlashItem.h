#pragma once

// An item that shows a Flash clip: the clip lives in the database (flash_rec) under the item's
// clipName; the item holds a player placeholder, a hidden child of the current mode's question
// view, and the snapshot overlay over it. Clips are never played: the placeholder only keeps the
// player's state. Clip files are written to a private folder of this run and removed with the
// item.

#include "bank/QuestClientItem.h"
#include "shell/FlashWnd.h"
#include "shell/ShockwaveFlash.h"

#include <QPointer>
#include <QString>

#include <filesystem>

class CFlashItem : public CQuestClientItem {
public:
    // forInsertion: the defaults of an inserted item (size 640 x -250, extent 480 x -250);
    // otherwise those of an item about to be read (50 x -100 both).
    explicit CFlashItem(CDocQuest* doc = nullptr, bool forInsertion = true);
    ~CFlashItem() override;

    QString moviePath;
    bool playerCreated = false;
    int savedFrame = 0;

    CShockwaveFlash* player() const { return m_player; }
    CFlashWnd* overlay() const { return m_overlay; }

    bool releasePlayer() override;
    // The base, then the player goes to the rect in the view's pixels less 3 on every side, shown,
    // with the overlay over it.
    void setItemRect(const QuestRect& rect) override;
    // Without snapshotMode nothing (the player shows the clip). With it (printing): the overlay's
    // snapshot picture stretched into rect; without one, a frame with the clip's name.
    void drawItem(QPainter& painter, const QRect& rect) override;
    bool hidePlayer() override;
    // The clip chooser: false when cancelled.
    bool createPlayer() override;
    QString getMovieName() const override;

    bool restartMovie();
    bool gotoLastFrame();
    bool pauseMovie();
    bool resumeMovie();
    void loadAndPlay();
    void unloadMovie();
    // The clip chooser on an existing item; true when a file was chosen.
    bool chooseSwfFile();

    // Gives a Flash item just read (a ".qst" or a database row) its player and overlay under the
    // current question view; the clip is written to its file and loaded when the player exists.
    void loadFlashItem();

    // Writes the clip to a new file of the private folder and returns its path in out. 50 without
    // a clip name; 60 when the file cannot be made or fully written; the data function's code
    // otherwise. The file goes with the item (or the next extract).
    int extractClip(std::filesystem::path& out);

    // The private folder of this run's clip files (made 0700 on first use); empty when it cannot be made.
    static std::filesystem::path clipFolder();

private:
    void createPlayerWidgets(QWidget* view);
    void removeClipFile();

    QPointer<CShockwaveFlash> m_player;
    QPointer<CFlashWnd> m_overlay;
    std::filesystem::path m_clipFile;
};
