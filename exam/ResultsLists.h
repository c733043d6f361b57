#pragma once

// What the results browser and the training register share: their list filled in one pass, the
// removal of lines that carries a person's columns to his next line, the popup with the removal
// command, the report file's save dialog and the message of a report not written.

#include "shell/ColumnWidths.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CListCtrl;
class XlsReport;
class QMenu;
class QWidget;

// Replaces the list's rows (texts converted from 1251 once), under the wait cursor with the
// list's drawing suspended.
void fillResultList(CListCtrl& list, const std::vector<std::pair<std::int32_t, std::vector<std::string>>>& lines);

// The popup's command that removes the selected lines.
inline constexpr int kRemoveLinesCommand = 32783;
// A menu of its own with that one command, shown by a right click on the list; triggering it
// calls remove.
QMenu* attachRemovePopup(CListCtrl& list, QWidget* owner, std::function<void()> remove);

// Removes the selected lines one after the other, each time the first selected one: when it is a
// person's first line (column 1 not empty) and the next line is the same person's (column 1
// empty), the columns first..last move down to it first. forget(resultId) runs for each.
void removeSelectedLines(CListCtrl& list, int first, int last, const std::function<void(std::int32_t)>& forget);

// The columns' widths fitted to the list's width (the lists take widths from their own width,
// known once they are shown), none below its least.
void setColumnWidths(CListCtrl& list, const std::vector<int>& widths, const std::vector<int>& least = {});

// The width each of the list's headings needs to show whole.
std::vector<int> headingWidths(const CListCtrl& list);

// The list's column texts of a row in UTF-8 as the list shows
// them: the reports write them whole.
std::vector<std::string> rowTextsUtf8(const CListCtrl& list, int row);
// A run's ticket name as read: a deleted ticket's (the language's text, as 1251 kept it) in the
// language's own letters.
QString shownTicketName(const std::string& cardName);
// Language texts by number in UTF-8 (the reports' column titles).
std::vector<std::string> langTextsUtf8(const std::vector<int>& ids);
// The report file's sheet and normal style named in the interface's language.
void nameReportSheet(XlsReport& report);

// The save dialog of the reports (the name proposed, replacing only after asking); empty when
// cancelled.
QString askReportPath(QWidget* owner, const QString& proposed = QString());
// That the file could not be saved (one of that name may be open), captioned as an error.
void showReportNotSaved(QWidget* owner);
// A report written but opened by no program: where it was saved and that no program is set for it.
void showReportSavedNotOpened(QWidget* owner, const QString& path);
