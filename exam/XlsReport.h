#pragma once

// Reports saved as spreadsheet-readable HTML: the answers report, the training register, the results
// list and the two-column protocol. Texts are UTF-8 (what the lists show: language texts in their
// own letters, data as read); the file is Windows-1251, with numeric references for the letters
// 1251 lacks. Every cell and heading text is escaped, so typed names and remarks never become
// markup. No windows, no database: callers hand over the rows as their lists show them.
//
// The head and the bodies follow the layout the older spreadsheet program writes for a worksheet
// saved as a web page, so that it and its successors open the file as one sheet.

#include "data/Records.h"  // CResultsListRow

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// One row of the answers report, the twelve cells in column order.
struct CAnswersReportRow {
    std::string cells[12];
};

// One row of the training register: the running number from 1, then the ten list columns.
struct CTrainingRegisterRow {
    std::string cells[11];
};

// One line of a protocol: the caption and the value.
struct CProtocolRow {
    std::string caption;
    std::string value;
};

class XlsReport {
public:
    // Told the rows written so far; answering false stops the write.
    using Progress = std::function<bool(std::size_t rowsWritten)>;
    // Gives the cells of row `index` (0 to count-1, in order), on the thread that writes.
    template <typename Row>
    using RowSource = std::function<void(std::size_t index, Row& row)>;

    // The file is written as it is made: head, each row, tail, into a temporary file beside the
    // target that replaces it once every byte is written. Result 0 when written; -1 when it could
    // not be (the file that was there stays as it was, nothing else is left behind); kCancelled when
    // the progress stopped it (likewise nothing left).
    static constexpr int kCancelled = 1;

    int writeAnswersReport(const std::filesystem::path& path, std::size_t count, const RowSource<CAnswersReportRow>& rows,
        const Progress& progress = {});
    // Uses `title`, `periodText` and `groupText`, set before the call.
    int writeTrainingRegister(const std::filesystem::path& path, std::size_t count,
        const RowSource<CTrainingRegisterRow>& rows, const Progress& progress = {});
    int writeResultsList(const std::filesystem::path& path, std::size_t count, const RowSource<CResultsListRow>& rows,
        const Progress& progress = {});
    // Every cell is text to the spreadsheet, so "07" and "1.50" stay as written. The rows are asked
    // for twice: the columns' widths come from the longest texts.
    int writeProtocol(const std::filesystem::path& path, std::size_t count, const RowSource<CProtocolRow>& rows,
        const Progress& progress = {});

    // The same over rows already at hand.
    int saveAnswersReport(std::filesystem::path path, const std::vector<CAnswersReportRow>& rows);
    int saveTrainingRegister(std::filesystem::path path, const std::vector<CTrainingRegisterRow>& rows);
    int saveResultsList(std::filesystem::path path, const std::vector<CResultsListRow>& rows);
    int saveProtocol(std::filesystem::path path, const std::vector<CProtocolRow>& rows);

    // 0 when the whole file was written; -1 when it could not be: the file that was there stays as
    // it was and nothing else is left behind.
    static int writeFileReplacing(const std::filesystem::path& path, const std::string& bytes);

    std::string title;
    std::string periodText;
    std::string groupText;
    // The column titles of the register and of the results list, in the interface's language;
    // where none are given the built-in ones stand.
    std::vector<std::string> columnTitles;
    // The register's two captions above the columns (the worker, the leader of the session).
    std::vector<std::string> registerCaptions;
    // The sheet's and the normal cell style's names, in the interface's language; empty for the
    // built-in ones.
    std::string sheetName;
    std::string normalStyleName;
};

// Text with &, <, > and " written as entities (bytes, so 1251 and UTF-8 alike).
std::string escapeHtml1251(const std::string& text);
// Replaces each "%s" of the template, left to right, with the next value; values are not scanned
// again, so a value holding "%s" stays as it is. Missing values leave the rest of the template as is.
std::string fillTemplate(const std::string& templ, const std::vector<std::string>& values);
