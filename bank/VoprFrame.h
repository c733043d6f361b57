#pragma once

// The question viewer: the stored protocol of one finished run, its answers listed on top and the
// question of the chosen answer below in a question view. While it exists the main window has
// neither menu nor tool bar and the parent dialogs are hidden; its end, by any path, brings them
// back once.

#include "bank/ComboEditer.h"
#include "bank/QuestPaneFrame.h"
#include "platform/qt/ListCtrl.h"

#include <QPointer>

class CViewQuest;
class QLabel;

class CVoprCtrl : public CListCtrl {
    Q_OBJECT
public:
    explicit CVoprCtrl(QWidget* parent = nullptr);
    // A row whose two answer texts differ (exactly) is red, else white.
    static QColor rowColour(const QString& shownAnswer, const QString& rightAnswer);
    QColor rowBackground(int row) const;
};

class CVoprForm : public QWidget, public CComboEditer {
    Q_OBJECT
public:
    CVoprForm(CViewQuest* view, QWidget* parent = nullptr);

    void addComboString(const QString&) override {}

    // Fills the list and the header from the instructor's report.
    void OnInitialUpdate();
    // 1211 and double clicks: the selected row's question.
    void showSelectedQuestion();
    // 1210.
    void closeViewer();

    CVoprCtrl* list() const { return m_list; }
    QString headerText() const { return m_header; }

protected:
    // The columns take their widths from the list's width when the form is first shown.
    void showEvent(QShowEvent* event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sizeColumns();
    bool m_sized = false;
    bool m_sizing = false;
    bool m_userSized = false;
    CViewQuest* m_view;
    CVoprCtrl* m_list = nullptr;
    QLabel* m_headerLabel = nullptr;
    QString m_header;
};

class CVoprFrame : public CQuestPaneFrame {
    Q_OBJECT
public:
    explicit CVoprFrame(QWidget* parent = nullptr);
    ~CVoprFrame() override;

    CVoprForm* form() const { return m_form; }

    // Opens the viewer in the main window's document area, maximised; null without a frame.
    static CVoprFrame* open();

private:
    CVoprForm* m_form = nullptr;
    bool m_menuWasShown = false;
};
