#pragma once

// The program's own message box: a read-only message, an optional icon and any number of buttons,
// sized to its text. Sizes are in dialog units of the application font (a quarter of the average
// character width across, an eighth of the line height down). The layout arithmetic and the width
// search are plain functions so they can be checked with any text measurer.

#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"

#include <QDialog>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QFont;
class QLabel;
class QPushButton;

enum class StandardIcon : int { None, Error, Question, Warning, Information };

// Layout values in dialog units; public so a caller can change them before the box is shown.
struct MsgBoxMetrics {
    int marginLeft = 10;
    int marginRight = 10;
    int marginTop = 10;
    int marginBottom = 7;
    int iconTextGap = 10;    // between icon and text
    int textButtonGap = 7;   // between text and the row of buttons
    int buttonPadX = 7;      // each side of a caption
    int buttonPadY = 4;      // above and below a caption
    int buttonGap = 7;       // between buttons
    int minButtonWidth = 40; // least caption width
};

// The pixel size of 1000 x 1000 dialog units.
struct DialogUnits {
    int x1000 = 1500;
    int y1000 = 1625;
    int x(int units) const { return units * x1000 / 1000; }
    int y(int units) const { return units * y1000 / 1000; }
    static DialogUnits fromFont(const QFont& font);
};

struct MsgBoxLayout {
    QSize client;                // the box's inside
    QRect icon;                  // empty without icon
    QRect text;
    QSize button;
    std::vector<QRect> buttons;  // in list order
};

// Places icon, text and buttons (all sizes in pixels but the metrics); the box is at least
// leastWidth wide (its title's room), its text and buttons centred in it.
MsgBoxLayout layoutMsgBox(const MsgBoxMetrics& metrics, const DialogUnits& units, QSize text, QSize icon,
                          QSize largestCaption, int buttonCount, int leastWidth = 0);

// The width a window needs for its whole title in the window manager's title bar: the title in
// the bold face window managers write titles in, centred on the bar between the window's icon and
// up to three buttons.
int titleBarWidth(const QString& title, const QFont& font);

// The narrowest text size that is no taller than the text at half the screen width: a binary search
// over widths; measure(width) gives the text's size when wrapped at width. Of the probes, the last
// one no taller than the first is the answer.
QSize searchTextSize(int screenWidth, const std::function<QSize(int width)>& measure);

class CTcxMsgBox : public QDialog {
    Q_OBJECT
public:
    struct BTNDATA {
        int id;
        QString caption;
    };

    explicit CTcxMsgBox(QWidget* parent = nullptr);
    ~CTcxMsgBox() override;

    MsgBoxMetrics metrics;

    bool setText(const QString& text);
    // The message from a language text; false when the library has no such text.
    bool setTextId(int id);
    // A button whose caption is language text textId; when -1, the standard caption of its id
    // (OK, Cancel, Yes, No) in the interface's language.
    void addButton(int id, bool isDefault, bool isEscape, int textId = -1);
    void addButtonText(int id, bool isDefault, bool isEscape, const QString& caption);
    void setStandardIcon(StandardIcon icon);
    // The box's caption (the application's title unless set).
    void setCaption(const QString& caption) { m_title = caption; }
    const QString& caption() const { return m_title; }
    // An icon of the resource search; false (and no icon) when it is missing.
    bool setIcon(int iconId);
    // Any picture; a null one removes the icon.
    void setIconHandle(const QPixmap& icon);

    template <class... Args>
    void formatText(const QString& format, const Args&... args)
    {
        setText(formatLangText(format, args...));
    }
    template <class... Args>
    bool formatTextId(int id, const Args&... args)
    {
        const QString format = loadLangString(id);
        if (format.isEmpty())
            return false;
        formatText(format, args...);
        return true;
    }

    // Builds and lays out the box (DoModal does it first), then runs it through the modal seam.
    // The result is the chosen button's id, or -1 (Enter without a default button).
    int DoModal();
    void prepare();

    const QString& text() const { return m_text; }
    int defaultId() const { return m_defaultId; }
    int escapeId() const { return m_escapeId; }
    const std::vector<BTNDATA>& buttons() const { return m_buttons; }
    const QPixmap& icon() const { return m_icon; }
    QPushButton* button(int id) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    int m_defaultId = -1;
    int m_escapeId = -1;
    std::vector<BTNDATA> m_buttons;
    QPixmap m_icon;
    QString m_text;
    QString m_title;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_message = nullptr;
    std::vector<QPushButton*> m_buttonWidgets;
    bool m_prepared = false;
};

// The caption a button shows when no language library answers: OK, Cancel, Yes, No.
QString fallbackButtonCaption(int buttonId);
// The language text of a standard button's caption (560 Yes, 561 No, 562 Cancel, 563 OK); other
// ids stand for themselves.
int standardButtonTextId(int buttonId);
