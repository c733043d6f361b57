#pragma once

// What a text entry may store: its column's width in 1251 characters (one byte each) and whether
// it is a one-line name. A text that breaks a rule is refused before anything is stored, never
// cut or stored with "?" in place of a character.

#include <QString>

#include <limits>

struct EntryRule {
    int maxChars = 255;
    bool oneLine = true;
};

// Column widths of the stored texts.
inline constexpr EntryRule kNameColumn{255, true};       // VARCHAR(255) names and tags
inline constexpr EntryRule kLongTextColumn{65535, false};  // TEXT
// A text sought among stored ones: only characters a stored text can hold.
inline constexpr EntryRule kSearchText{std::numeric_limits<int>::max(), false};

struct EntryProblem {
    enum Kind { None, TooLong, Foreign, LineBreak };
    Kind kind = None;
    QString foreign;  // the characters 1251 lacks, each once
    int maxChars = 0;
    explicit operator bool() const { return kind != None; }
};

// The first rule text breaks (characters 1251 lacks come first, then line breaks and tabs, then
// the length); none when it can be stored as typed.
EntryProblem checkEntryText(const QString& text, EntryRule rule);
