#pragma once

// Study documents: rich text files as a rich-edit control writes them, read into a QTextDocument
// and written back. What is kept: the code page (\ansicpg, font charsets; Cyrillic bytes through our
// 1251 table), \'hh and \uN with \ucN, fonts, sizes, bold, italic, underline, strike-through,
// colours, paragraphs with alignment and indents, PNG and JPEG pictures. Other destinations and
// embedded objects are skipped. A file that does not begin with "{\rtf" is plain 1251 text.

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace richtext {

// How a file was read, and so how it is written back.
enum class Form { Rtf, PlainText };

// Whether the bytes are rich text (they begin with "{\rtf").
bool isRtf(const QByteArray& bytes);

// Replaces the document's content with the bytes' text. A damaged file gives what was read up to
// the fault; nesting deeper than kMaxGroupDepth ends the reading there.
inline constexpr int kMaxGroupDepth = 200;
Form read(const QByteArray& bytes, QTextDocument& document);
void readRtf(const QByteArray& bytes, QTextDocument& document);

// The document as rich text, or as 1251 text (what 1251 lacks becomes "?").
QByteArray writeRtf(const QTextDocument& document);
QByteArray write(const QTextDocument& document, Form form);

// Reads a file; false (document emptied) when it cannot be read.
bool loadFile(const QString& path, QTextDocument& document, Form* form = nullptr);
// Writes through a temporary file renamed over the old one: a failed save keeps the old file.
bool saveFile(const QString& path, const QTextDocument& document, Form form, QString* error = nullptr);

}  // namespace richtext
