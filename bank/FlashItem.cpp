/*
 * Keeps a Flash clip item's player widget and snapshot overlay in step with the item: both are
 * made hidden under the question view (or its scroll viewport), placed and shown by setItemRect
 * and hidden by hidePlayer. A clip comes from the file chooser (createPlayer, chooseSwfFile) or,
 * for an item already read, is written by extractClip to a fresh file in a per-user folder made
 * once per run, and loadFlashItem hands that file to the player. The movie controls share
 * savedFrame: a pause stores the current frame and a resume jumps back to it and clears it. Each
 * item owns at most one extracted file, replaced by the next extraction and removed in the
 * destructor.
 */
#include "bank/FlashItem.h"

#include "bank/ComboEditer.h"
#include "bank/DocQuest.h"
#include "bank/QuestForms.h"
#include "bank/QuestViewMapping.h"
#include "data/FlashClip.h"
#include "data/ResultCode.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/FlashWnd.h"
#include "shell/LangLibrary.h"
#include "shell/ShockwaveFlash.h"
#include "shell/VEZFileDlg.h"

#include <QAbstractScrollArea>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <fstream>
#include <stdlib.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kFlashItemSwfFilter = 3205;
constexpr int kFlashItemSwfTitle = 3103;
constexpr int kPlayerId = 111;

// Where a removed file's name may be reused: the files of a run's private folder.
std::filesystem::path makeClipFolder()
{
    // The error code form lets a missing temp directory fall back to /tmp instead of throwing.
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    // The user id keeps users apart; for uid 1000 the pattern is the temp folder plus
    // "vez-clips-1000-XXXXXX", and mkdtemp overwrites the six X characters in this buffer.
    std::string pattern = (base / ("vez-clips-" + std::to_string(::getuid()) + "-XXXXXX")).string();
    // mkdtemp makes the folder 0700 and fails rather than reuse one that exists
    if (!::mkdtemp(&pattern[0]))
        return {};
    // On success the buffer now holds the real folder name, which becomes the returned path.
    return pattern;
}

// Where players live: a scroll view's viewport (so they scroll with the picture), else the window.
QWidget* playerParent(QWidget* view)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
        return area->viewport();
    return view;
}

}  // namespace

std::filesystem::path CFlashItem::clipFolder()
{
    // Cached for the run; a folder that was deleted meanwhile is made again under a new name, and
    // a failed attempt leaves it empty so the next call tries again.
    static std::filesystem::path folder;
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        folder = makeClipFolder();
    return folder;
}

CFlashItem::CFlashItem(CDocQuest* doc, bool forInsertion) : CQuestClientItem(doc)
{
    // The y values are negative, which drawItem copes with by normalizing the rect it is given.
    isFlash = true;
    position = {10, -10};
    if (forInsertion) {
        contentSize = {640, -250};
        contentExtent = {480, -250};
    } else {
        contentSize = {50, -100};
        contentExtent = {50, -100};
    }
}

CFlashItem::~CFlashItem()
{
    // The widgets go before the file, so the player no longer holds the clip file when it is
    // removed.
    releasePlayer();
    removeClipFile();
}

void CFlashItem::removeClipFile()
{
    if (m_clipFile.empty())
        return;
    std::error_code ec;
    // Errors are ignored: a file already gone leaves nothing to do, and the name is cleared either
    // way.
    std::filesystem::remove(m_clipFile, ec);
    m_clipFile.clear();
}

bool CFlashItem::releasePlayer()
{
    // QPointer reads null for a widget already destroyed elsewhere, and deleting null does
    // nothing; this always returns true.
    delete m_overlay.data();
    delete m_player.data();
    return true;
}

void CFlashItem::createPlayerWidgets(QWidget* view)
{
    auto* player = new CShockwaveFlash();
    // On failure the player is deleted and m_player stays null, which loadFlashItem checks right
    // after calling this.
    if (!player->Create("ShockwaveFlash", QString(), 0, QRect(10, 10, 90, 90), playerParent(view), kPlayerId)) {
        delete player;
        return;
    }
    // Both stay hidden until setItemRect gives them a place.
    player->hide();
    m_player = player;
    m_overlay = new CFlashWnd(player);
    m_overlay->hide();
}

void CFlashItem::setItemRect(const QuestRect& rect)
{
    // The base runs even without a player, so the item's rect is kept whether or not widgets
    // exist.
    CQuestClientItem::setItemRect(rect);
    if (!m_player)
        return;
    const QRect device = deviceRectInView(currentQuestionView(), rect);
    // Inset 3 pixels on each side: a device rect at (100, 50) sized 200 x 120 gives the player
    // (103, 53) sized 194 x 114.
    m_player->setGeometry(device.left() + 3, device.top() + 3, device.width() - 6, device.height() - 6);
    m_player->show();
    if (m_overlay) {
        // player->rect() starts at 0,0, so the overlay takes the player's whole area; raise keeps
        // it above its siblings.
        m_overlay->setGeometry(m_player->rect());
        m_overlay->show();
        m_overlay->raise();
    }
}

void CFlashItem::drawItem(QPainter& painter, const QRect& area)
{
    if (!snapshotMode)
        return;
    // Item rects carry negative heights, so the area is normalized before anything is drawn.
    const QRect rect = area.normalized();
    QImage picture;
    if (m_overlay && QFileInfo::exists(m_overlay->snapshotPath()))
        picture.load(m_overlay->snapshotPath());
    painter.save();
    if (!picture.isNull() && picture.width() > 0) {
        // Keeps the picture's proportions from the rect's width: a 640 x 480 snapshot in a 300
        // wide rect is drawn 225 high.
        const int height = rect.width() * picture.height() / picture.width();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(rect.left(), rect.top(), rect.width(), height), picture);
    } else {
        // no picture of the clip was taken: the placeholder's frame and the clip's name
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.drawText(rect.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, toQString(clipName));
    }
    painter.restore();
}

bool CFlashItem::hidePlayer()
{
    // False unless both widgets exist; with one missing, neither is hidden.
    if (!m_player || !m_overlay)
        return false;
    m_player->hide();
    m_overlay->hide();
    return true;
}

bool CFlashItem::createPlayer()
{
    // Once a clip was chosen the chooser is not shown again and the call succeeds.
    if (playerCreated)
        return true;
    QWidget* view = currentQuestionView();
    CVEZFileDlg chooser(true, QStringLiteral("swf"), QString(), OFN_FILEMUSTEXIST, loadLangString(kFlashItemSwfFilter),
                        view);
    chooser.setTitle(kFlashItemSwfTitle);
    if (chooser.DoModal() != IDOK)
        return false;
    const QString path = chooser.GetPathName();
    // Only the file's name, not its folder, goes into the clip name.
    clipName = makeFlashClipName(fromQString(QFileInfo(path).fileName()));
    // Without a view the clip is still recorded (clipName, moviePath, playerCreated); only the
    // widgets are missing.
    if (view) {
        auto* player = new CShockwaveFlash();
        // A random control id, unlike the fixed kPlayerId of createPlayerWidgets.
        if (player->Create("ShockwaveFlash", QString(), 0, QRect(0, 0, 640, 480), playerParent(view), std::rand())) {
            player->hide();
            player->SetMovie(path);
            player->SetMenu(false);
            m_player = player;
            m_overlay = new CFlashWnd(player);
            // The overlay is shown while the player itself stays hidden until setItemRect.
            m_overlay->show();
        } else {
            delete player;
        }
    }
    moviePath = path;
    playerCreated = true;
    return true;
}

QString CFlashItem::getMovieName() const
{
    // Empty when there is no player, whatever moviePath holds.
    return m_player ? m_player->GetMovie() : QString();
}

bool CFlashItem::restartMovie()
{
    if (!m_player)
        return false;
    m_player->Stop();
    m_player->GotoFrame(0);
    m_player->Play();
    // Clearing savedFrame means a later resumeMovie does nothing.
    savedFrame = 0;
    return true;
}

bool CFlashItem::gotoLastFrame()
{
    if (!m_player)
        return false;
    // Frames count from 0: a clip of 120 frames ends on frame 119, which also becomes savedFrame.
    const long n = m_player->GetTotalFrames();
    m_player->Stop();
    m_player->GotoFrame(n - 1);
    savedFrame = static_cast<int>(n - 1);
    return true;
}

bool CFlashItem::pauseMovie()
{
    if (!m_player)
        return false;
    m_player->StopPlay();
    // The frame is read after stopping, so savedFrame is where the clip actually halted.
    savedFrame = static_cast<int>(m_player->CurrentFrame());
    return true;
}

bool CFlashItem::resumeMovie()
{
    // savedFrame 0 means nothing to resume, so this returns false without touching the player.
    if (!m_player || savedFrame == 0)
        return false;
    m_player->GotoFrame(savedFrame);
    m_player->Play();
    savedFrame = 0;
    return true;
}

void CFlashItem::loadAndPlay()
{
    if (!m_player)
        return;
    m_player->SetMovie(moviePath);
    m_player->Play();
}

void CFlashItem::unloadMovie()
{
    if (!m_player)
        return;
    // The program folder's text with dummy.swf appended replaces the clip in the player; moviePath
    // is kept, so loadAndPlay can load the clip again.
    m_player->SetMovie(QString::fromStdString(getExeFolder()) + QStringLiteral("dummy.swf"));
    m_player->Stop();
}

bool CFlashItem::chooseSwfFile()
{
    CVEZFileDlg chooser(true, QStringLiteral("swf"), QString(), OFN_FILEMUSTEXIST, loadLangString(kFlashItemSwfFilter),
                        currentQuestionView());
    chooser.setTitle(kFlashItemSwfTitle);
    if (chooser.DoModal() != IDOK)
        return false;
    const QString path = chooser.GetPathName();
    // Same choice as createPlayer, but an existing player gets the new movie and no widgets are
    // made.
    clipName = makeFlashClipName(fromQString(QFileInfo(path).fileName()));
    if (m_player)
        m_player->SetMovie(path);
    moviePath = path;
    if (CDocQuest* doc = document()) {
        doc->SetModifiedFlag(true);
        // the editor's next update enables its save button for the new clip
        if (auto* form = dynamic_cast<IQuestEditorForm*>(doc->saveForm()))
            form->setSuppressSaveEnable(false);
        // Views are updated right away, with this item passed along as the hint.
        doc->updateAllViewsNow(0, this);
    }
    return true;
}

void CFlashItem::loadFlashItem()
{
    QWidget* view = currentQuestionView();
    // Runs once per item: with a player already present nothing is done again.
    if (!view || m_player)
        return;
    createPlayerWidgets(view);
    if (!m_player)
        return;
    std::filesystem::path file;
    if (extractClip(file) == RC_OK) {
        const QString path = QString::fromStdString(file.string());
        // The movie is set only once the player reports a ready state other than 0, but moviePath
        // is recorded either way.
        if (m_player->GetReadyState() != 0)
            m_player->SetMovie(path);
        moviePath = path;
    }
}

int CFlashItem::extractClip(std::filesystem::path& out)
{
    // RC_BAD_ARG without a clip name; RC_NOT_LOADED when the folder or the file cannot be made.
    if (clipName.empty())
        return RC_BAD_ARG;
    const std::filesystem::path folder = clipFolder();
    if (folder.empty())
        return RC_NOT_LOADED;
    std::string pattern = (folder / "flash_XXXXXX.tmp").string();
    // The suffix length 4 keeps ".tmp" after the six random characters; the file is created
    // exclusively, then closed and reopened by path as a stream.
    const int fd = ::mkstemps(&pattern[0], 4);
    if (fd < 0)
        return RC_NOT_LOADED;
    ::close(fd);
    const std::filesystem::path file = pattern;
    int rc;
    {
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        // The code from writeFlashClipData passes through unchanged when it is not RC_OK.
        rc = stream.is_open() ? writeFlashClipData(clipName, stream) : int(RC_NOT_LOADED);
        if (rc == RC_OK) {
            stream.close();
            // Closing flushes the data, so a write that fails only at the flush still counts as a
            // failure.
            if (!stream)
                rc = RC_NOT_LOADED;
        }
    }
    if (rc != RC_OK) {
        std::error_code ec;
        // A failed file is removed while the item's previous file stays in place.
        std::filesystem::remove(file, ec);
        return rc;
    }
    // The previous file goes only after the new one is complete, so the item owns one file at a
    // time.
    removeClipFile();
    m_clipFile = file;
    out = file;
    return RC_OK;
}
