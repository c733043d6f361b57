#pragma once

// The one pair of conversions between the model's Windows-1251 text and the windows' QString.
// A character 1251 lacks becomes "?".

#include <QString>

#include <string>

QString toQString(const std::string& cp1251);
std::string fromQString(const QString& text);
