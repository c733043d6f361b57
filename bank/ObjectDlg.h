#pragma once

// The rich-text editor of question items (template 7100): the text (1000) under two rows of
// tools, with OK and Cancel. The tools: font (1001) and size (1002); bold, italic, underline
// (1003-1005); text colour (1006); alignment left, centre, right, justified (1007-1010); bulleted
// and numbered lists (1011, 1012); undo and redo (1013, 1014); a picture from a file (1015) or
// from the clipboard (1016). Pictures go into the text itself as PNG data, so the text alone
// (its HTML) carries them through files and the database. Read-only the tools are hidden and the
// dialog only shows a text or a picture; OK and Cancel then both just close.

#include "shell/DialogBase.h"

#include <QImage>
#include <QString>

class QTextCharFormat;
class QTextEdit;
class QTextListFormat;

class CObjectDlg : public CDialogBase {
    Q_OBJECT
public:
    enum : int {
        kEditor = 1000,
        kFont = 1001,
        kSize = 1002,
        kBold = 1003,
        kItalic = 1004,
        kUnderline = 1005,
        kColour = 1006,
        kAlignLeft = 1007,
        kAlignCentre = 1008,
        kAlignRight = 1009,
        kAlignJustify = 1010,
        kBullets = 1011,
        kNumbers = 1012,
        kUndo = 1013,
        kRedo = 1014,
        kPictureFile = 1015,
        kPictureClipboard = 1016,
    };

    explicit CObjectDlg(QWidget* parent = nullptr);
    ~CObjectDlg() override;

    QTextEdit* editor() const;
    void setHtml(const QString& html, bool readOnly);
    void setPicture(const QImage& picture);
    // The text as stored; pictures that only name a file are put inside it first.
    QString html() const;

    // The tools' actions on the selection (or the word under the caret, as editors do).
    void setFontFamily(const QString& family);
    void setFontSize(double points);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    // The colour chooser; false when cancelled.
    bool chooseColour();
    void setAlignment(Qt::Alignment alignment);
    // Puts the paragraphs in a list of the style, or takes them out of it when they are in one.
    void toggleList(int style);
    // The file chooser, any picture format Qt reads; false when cancelled or the file is no picture
    // (that is said).
    bool insertPictureFromFile();
    // False when the clipboard holds no picture.
    bool insertPictureFromClipboard();
    void insertPicture(const QImage& picture);

protected:
    bool OnInitDialog() override;

private:
    void mergeFormat(const QTextCharFormat& format);
    void showCharFormat(const QTextCharFormat& format);
    void showParagraph();
    void updateClipboardTool();
    void embedPictures() const;
};
