/*
 * Converts the text to code page 1251 and checks three things in order: characters 1251 lacks,
 * then a line break or tab in a one-line rule, then the byte count against maxChars; the first one
 * found is the result.
 */
#include "platform/qt/EntryCheck.h"

#include "platform/core/Cp1251.h"

namespace {

std::u16string_view utf16(const QString& text)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

}  // namespace

EntryProblem checkEntryText(const QString& text, EntryRule rule)
{
    EntryProblem problem;
    problem.maxChars = rule.maxChars;
    std::u16string lacking;
    const std::optional<std::string> bytes = utf16ToCp1251Exact(utf16(text), &lacking);
    if (!bytes) {
        problem.kind = EntryProblem::Foreign;
        problem.foreign = QString(reinterpret_cast<const QChar*>(lacking.data()), static_cast<qsizetype>(lacking.size()));
        return problem;
    }
    if (rule.oneLine && bytes->find_first_of("\r\n\t") != std::string::npos) {
        problem.kind = EntryProblem::LineBreak;
        return problem;
    }
    // One 1251 byte is one character, so a 256-character name breaks kNameColumn's 255.
    if (static_cast<long long>(bytes->size()) > rule.maxChars)
        problem.kind = EntryProblem::TooLong;
    return problem;
}
