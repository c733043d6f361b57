#pragma once

// The ticket and student lists: a state per row drawn as the row's font (bit 0 italic, bit 1 bold;
// 0 the list's own font, 1-3 "Arial" 14 pixels), and, with several marks, rows marked by clicks as
// in CSelListCtrl. With one mark clicks are the view's. The marks are the list's selection either
// way, so selectRow and what the owner reads agree with what is painted; the highlight does not fade
// without the focus.
//
// A row's state is a role of its first cell: new rows, and every row of a refilled list, start plain.
// Layouts name "CBiletCtrl" (the property "severalMarks", read when the layout creates the list,
// fixed once the list is shown) and "CUserCtrl".

#include "platform/qt/ListCtrl.h"

#include "shell/MarkingList.h"

#include <QFont>

#include <array>

class CBiletCtrl : public CListCtrl {
    Q_OBJECT
    Q_PROPERTY(bool severalMarks READ severalMarks WRITE setSeveralMarks)
public:
    // The role of a row's first cell that holds its state.
    static constexpr int RowStateRole = CListModel::FirstFreeRole;

    explicit CBiletCtrl(bool severalMarks = false, QWidget* parent = nullptr);

    // Row state: italic bit 0, bold bit 1. A row outside the list changes nothing.
    void setRowState(unsigned row, bool italic, bool bold);
    int rowState(int row) const;
    // That row becomes the only selected (marked) one; none when negative or past the rows.
    void selectRow(int row);

    bool severalMarks() const { return m_severalMarks; }
    // Taken only before the list is first shown.
    void setSeveralMarks(bool several);

    // The font a row is drawn in; null for the list's own font (state 0).
    const QFont* rowFont(int row) const;

    // Makes layouts create the ticket and student lists by class name.
    static void registerClasses();

protected:
    CBiletCtrl(bool severalMarks, bool focusFrame, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // Whether clicks go through the marking rule.
    virtual bool marksByClick() const { return m_severalMarks; }

private:
    bool m_severalMarks;
    bool m_fixed = false;
    std::array<QFont, 3> m_fonts;  // states 1, 2, 3
    marking::ClickMarker m_clicks;
};

// The student sign-in list: a several-mark CBiletCtrl whose clicks (left and right) are the view's
// own, painting the list's selection, without a focus frame.
class CUserCtrl : public CBiletCtrl {
    Q_OBJECT
public:
    explicit CUserCtrl(QWidget* parent = nullptr);

protected:
    bool marksByClick() const override { return false; }
};
