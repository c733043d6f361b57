#pragma once

// The window that shows the pages of a compiled help file (.chm): topics, the pages they link
// to and their pictures all come from the file. One window per help file; a later topic for the
// same file reuses it. Pages are addressed as chm:/path#anchor, so relative links resolve as
// they did inside the file. Every object is read in a child process (readHelpObject): a damaged
// file gives a message page, never the program's crash.

#include "platform/qt/ChmFile.h"

#include <QList>
#include <QString>
#include <QTextBrowser>

#include <filesystem>

class CHelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    // The open window of that file, or a new one owned by parent (hidden until a topic shows).
    static CHelpWindow* windowFor(const std::filesystem::path& file, QWidget* parent);
    static QList<CHelpWindow*> openWindows();
    static void closeAll();

    // topic: "page.html" or "folder/page.html#anchor", from the root of the file.
    void showTopic(const QString& topic);

    const std::filesystem::path& file() const { return m_file; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CHelpWindow(const std::filesystem::path& file, QString key, QWidget* parent);
    QString messagePage(const QString& text) const;
    void updateTitle();

    std::filesystem::path m_file;
    QString m_key;
};

// Text of a page by the charset its meta tag declares; Windows-1251 when none is declared or
// the declared one is unknown.
QString decodeHelpPage(const QByteArray& bytes);
