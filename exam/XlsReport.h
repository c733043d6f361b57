#pragma once

// Reports saved as spreadsheet-readable HTML: the answers report, the training register, the results
// list and the two-column protocol. Texts are Windows-1251 and go into the file as such; every cell
// and heading text is escaped, so typed names and remarks never become markup. No windows, no
// database: callers hand over the rows as their lists show them.
//
// The head and the bodies follow the layout the older spreadsheet program writes for a worksheet
// saved as a web page, so that it and its successors open the file as one sheet.

#include "data/Records.h"  // CResultsListRow

#include <filesystem>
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
    // Each save renders anew into `document`; `rows` and `head` are appended to, so one writer serves
    // one save (a second save with the same writer doubles them, as callers must know).
    int saveAnswersReport(std::filesystem::path path, const std::vector<CAnswersReportRow>& rows);
    // Uses `title`, `periodText` and `groupText`, set before the call.
    int saveTrainingRegister(std::filesystem::path path, const std::vector<CTrainingRegisterRow>& rows);
    int saveResultsList(std::filesystem::path path, const std::vector<CResultsListRow>& rows);
    // Every cell is text to the spreadsheet, so "07" and "1.50" stay as written.
    int saveProtocol(std::filesystem::path path, const std::vector<CProtocolRow>& rows);

    // 0 when the whole file was written; -1 when it could not be: the file that was there stays as
    // it was and nothing else is left behind.
    static int writeFileReplacing(const std::filesystem::path& path, const std::string& bytes);

    std::string document;
    std::string rows;
    std::string head;
    std::string title;
    std::string periodText;
    std::string groupText;

private:
    int finish(const std::filesystem::path& path, const std::string& body, const std::string& extraStyle);
};

// Text with &, <, > and " written as entities.
std::string escapeHtml1251(const std::string& text);
// Replaces each "%s" of the template, left to right, with the next value; values are not scanned
// again, so a value holding "%s" stays as it is. Missing values leave the rest of the template as is.
std::string fillTemplate(const std::string& templ, const std::vector<std::string>& values);
