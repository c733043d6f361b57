#pragma once

// The window that shows the pages of a compiled help file (.chm): topics, the pages they link
// to and their pictures all come from the file. One window per help file; a later topic for the
// same file reuses it. Pages are addressed as chm:/path#anchor, so relative links resolve as
// they did inside the file. Every object is read in a child process (readHelpObject): a damaged
// file gives a message page, never the program's crash.
//
// The window stays in front of the window that owns it, and a modal dialog shown meanwhile does
// not shut it out: while one is shown the help window counts as the dialog's own, so its links,
// its Back and Forward buttons and its keys keep working beside the dialog.

#include "platform/qt/ChmFile.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTextBrowser>

#include <filesystem>

class QAction;
class QToolBar;

class CHelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    // The open window of that file, or a new one owned by parent (hidden until a topic shows).
    static CHelpWindow* windowFor(const std::filesystem::path& file, QWidget* parent);
    // The open window of that file; null when none is open.
    static CHelpWindow* openWindowOf(const std::filesystem::path& file);
    static QList<CHelpWindow*> openWindows();
    static void closeAll();

    // topic: "page.html" or "folder/page.html#anchor", from the root of the file. The window comes
    // to the front and takes the keyboard, or without activate comes beside the active window
    // where the screen has room, in front of every window but a modal dialog, and leaves the
    // active window the keyboard.
    void showTopic(const QString& topic, bool activate = true);

    const std::filesystem::path& file() const { return m_file; }
    QToolBar* navigationBar() const { return m_bar; }
    QAction* backAction() const { return m_back; }
    QAction* forwardAction() const { return m_forward; }

    // The help stays in front of this top-level window, as of its owner's, however often it is
    // clicked; every other window of the program stays in front of the help.
    static void keepInFrontOf(QWidget* window);
    // The modal window in front of every other one that is shown (the last shown), or null.
    static QWidget* topModalWindow();
    // The modal windows shown, the first shown first.
    static QList<QWidget*> modalWindows();

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CHelpWindow(const std::filesystem::path& file, QString key, QWidget* parent);
    QString messagePage(const QString& text) const;
    void updateTitle();
    void updateTexts();
    void placeBar();
    // Answers beside the modal window in front, or belongs to its owner again when none is shown.
    void followModal();
    static void followModalAll();
    // Brings every shown help window in front of the windows under it (not the keyboard), then the
    // program's other windows in front of it again.
    static void raiseAll();
    // Beside the other window where the screen has room for it (on the side that shows the most of
    // it, squeezed no further than readable); false when no side has. Without room, evenWithoutRoom
    // puts it against the screen's edge past which the most of it shows.
    bool placeBeside(const QWidget& other, bool evenWithoutRoom = false);
    friend class HelpModalWatch;

    std::filesystem::path m_file;
    QString m_key;
    QToolBar* m_bar = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    // The window the window manager was told owns the help when it appeared.
    QPointer<QWidget> m_appearedFor;
};

// Text of a page by the charset its meta tag declares; Windows-1251 when none is declared or
// the declared one is unknown.
QString decodeHelpPage(const QByteArray& bytes);
