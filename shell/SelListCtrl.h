#pragma once

// The list of the results browser and of the customer report: whole rows marked by clicks, Ctrl+click
// adding and removing one row, the marks being the list's selection (what the owner reads is what
// is painted). Marked rows stay highlighted when the list loses the focus; no focus frame. Keys and
// the right click keep the view's own selection handling. Layouts name the class "CSelListCtrl".

#include "platform/qt/ListCtrl.h"

#include "shell/MarkingList.h"

class CSelListCtrl : public CListCtrl {
    Q_OBJECT
public:
    explicit CSelListCtrl(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    marking::ClickMarker m_clicks;
};
