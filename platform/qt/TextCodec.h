#pragma once

// The one pair of conversions between the model's Windows-1251 text and the windows' QString.
// A character 1251 lacks becomes "?".

#include <QString>

#include <string>

QString toQString(const std::string& cp1251);
std::string fromQString(const QString& text);

// Every character 1251 lacks that is a letter with marks whose plain letter 1251 holds, as that
// plain letter (ā -> a, Ņ -> N, ž -> z); every other character unchanged. A name the program
// makes, and a text sought among stored names, take this form: 1251 keeps it as shown.
QString plainFor1251(const QString& text);
