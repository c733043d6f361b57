#pragma once

// Column widths that keep a list's headings and its cells of ordinary length whole: a column
// never gets narrower than what they need, and when the columns are wider together than the list,
// the list scrolls sideways rather than cutting them.

#include <vector>

class QTableView;

// The highest level in [low, high] whose total(level) stays within available, the total growing
// with the level; low when none does. Columns rising together toward their widths meet there.
template <class Total>
int highestLevelWithin(int low, int high, long long available, const Total& total)
{
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (total(mid) <= available)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// Widths of at least 10 pixels each, and at least least[c] where given; when they add up to more
// than available, the widest columns come down to one width so that the rest fits (narrow columns
// keep theirs, none goes below its least; when the leasts alone are too wide, they are the widths).
std::vector<int> fitColumnWidths(std::vector<int> widths, int available, const std::vector<int>& least = {});

// What a cell wider than half the screen asks of its column. In a list of many columns it is of no
// ordinary length and gives way there, so the list's other columns stay within reach; in a list of
// caption and value (a protocol) the value is what the list is for, and shows whole.
enum class LongCells { GiveWay, Whole };

// The width each column of the view needs to show its heading and the cells of its first thousand
// lines whole (0 for a hidden column), long cells as longCells says.
std::vector<int> wholeColumnWidths(const QTableView& view, LongCells longCells = LongCells::GiveWay);

// The view's columns at widths fitted to its width, none narrower than wholeColumnWidths gives
// (the list scrolls sideways when those are too wide together); hidden columns stay hidden. A
// column past the end of widths keeps its own width as the one asked for. Before the view is
// shown, the widths asked for together are its width.
void fitColumnsWhole(QTableView& view, const std::vector<int>& widths, LongCells longCells = LongCells::GiveWay);

// Widens the view's window (a box of caption and value) so that the view shows its columns at the
// widths wholeColumnWidths gives, up to the screen's available width (its frame guessed as its
// owner's); the view scrolls sideways only past that. Never narrows it.
void widenToWholeColumns(QTableView& view, LongCells longCells = LongCells::Whole);
