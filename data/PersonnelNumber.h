#pragma once

// Personnel numbers (users.Inn): ten decimal digits, the first two the code of the student's
// regional road, the other eight the number within that road. Texts are Windows-1251.

#include <string>
#include <vector>

struct CRoadRec {
    std::string name;  // 1251 text
    int code = 0;      // 1 to 16
};

// The 16 regional roads in the order the dialogs list them; codes 1 to 16 in that order.
const std::vector<CRoadRec>& roadTable();

// Exactly ten characters, each a decimal digit. The road code is not checked against the table.
bool isValidInn(const std::string& text);
// The two-digit code ("%02d") of the road with exactly this name; "" for a name not in the table.
std::string roadCodeFromName(const std::string& roadName);
// The name of the road whose code is the number the text starts with (read as atoi reads it:
// blanks, a sign, digits); "" when no road has that code.
std::string roadNameFromCode(const std::string& codeText);
// Appends the road name of the first two characters, then the rest of the number from the third.
void splitInn(std::vector<std::string>& out, const std::string& number);

// The stored number of the student (deleted or not); "" for an id below 1, no row or a failure.
std::string getPupilInn(int id);
// Stores the student's number; false when the statement failed.
bool setPupilInn(int id, const std::string& number);
// True when no live student holds the number; false for "" and on a failure.
bool isInnUnique(const std::string& number);
