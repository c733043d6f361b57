/*
 * Implements the ticket editor's rules without a window: it classifies stored selector strings,
 * turns the list and count boxes into normalised selectors, moves the ticket's edit state, and
 * decides a save. leadingNumber is the one number reader behind both box readers, so they refuse
 * the same tokens. planTicketSave stops at the first check that fails, and buildSaveRecord takes
 * the name from its plan, so the plan must be made first.
 */
#include "bank/TicketEditModel.h"

#include "platform/core/TextFormat.h"

#include <climits>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of a token; -1 without a leading digit. Saturates instead of wrapping.
long long leadingNumber(std::string_view token)
{
    if (token.empty() || !isDigit(token.front()))
        return -1;
    long long n = 0;
    for (char c : token) {
        if (!isDigit(c))
            break;
        n = n * 10 + (c - '0');
        // The check runs after each digit, so n never gets past ten times INT_MAX plus 9 and the
        // long long cannot overflow.
        if (n > INT_MAX)
            return static_cast<long long>(INT_MAX) + 1;
    }
    return n;
}

bool isListSeparator(char c) { return c == ' ' || c == ',' || c == '!' || c == ';'; }

}  // namespace

SelectorKind selectorKind(std::string_view selector)
{
    // "*" and "#" are matched whole before the list test, so any other non-empty text without ","
    // or "!" counts as Count, for example "7" or "abc".
    if (selector.empty())
        return SelectorKind::Empty;
    if (selector == "*")
        return SelectorKind::All;
    if (selector == "#")
        return SelectorKind::Mixed;
    if (selector.find_first_of(",!") != std::string_view::npos)
        return SelectorKind::List;
    return SelectorKind::Count;
}

ListSelectorRead readListSelector(std::string_view text, int maxNumber)
{
    ListSelectorRead out;
    // Anything past the box's limit is dropped before parsing, and that cut text is also what
    // boxText gets back.
    if (text.size() > static_cast<size_t>(kListBoxLimit))
        text = text.substr(0, kListBoxLimit);
    std::string accepted;
    bool anyToken = false;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isListSeparator(text[i]))
            ++i;
        if (i >= text.size())
            break;
        size_t end = i;
        while (end < text.size() && !isListSeparator(text[end]))
            ++end;
        anyToken = true;
        const long long n = leadingNumber(text.substr(i, end - i));
        // Below 1 covers both a token without a leading digit (-1) and a zero. For "3 5!7" with
        // maxNumber 6, "3" and "5" give "3,5,", then 7 is refused: selector and box show "3,5,",
        // and store stays true.
        if (n < 1 || n > maxNumber) {
            out.refused = true;
            out.selector = accepted;
            out.boxText = accepted;
            out.store = !accepted.empty();
            return out;
        }
        // The token is written back in decimal, so "05x" is stored as "5,".
        accepted += decimalText(static_cast<int>(n));
        accepted += ',';
        i = end;
    }
    out.boxText = std::string(text);
    // Text made only of separators, such as ",,", is stored as it stands, since no token was read.
    out.selector = anyToken ? accepted : std::string(text);
    return out;
}

bool readCountSelector(std::string_view text, int maxCount, std::string& selector)
{
    const long long n = leadingNumber(text);
    // On refusal selector is left untouched. "05" is stored as "5".
    if (n < 1 || n > maxCount)
        return false;
    selector = decimalText(static_cast<int>(n));
    return true;
}

int markedModified(int state)
{
    return (state == kCardEmpty || state == kCardStored) ? kCardModified : state;
}

int markedUnchanged(int) { return kCardStored; }

int stateAfterFailedSave(int stateBefore)
{
    return stateBefore == kCardCreated ? kCardCreated : kCardModified;
}

std::string controlTicketName(const std::string& name, const std::string& prefix)
{
    // The prefix may sit anywhere in the name, not only at its start, and an empty prefix leaves
    // every name as it is.
    if (prefix.empty() || name.find(prefix) != std::string::npos)
        return name;
    return prefix + " " + name;
}

SelectorRadios radiosFor(bool checked, bool hasChildren, bool simulator, bool control)
{
    SelectorRadios r;
    if (!checked || simulator || control)
        return r;
    r.visible = true;
    r.countEnabled = true;
    r.mixedEnabled = true;
    r.allEnabled = true;
    // A section with children offers every radio except the list.
    r.listEnabled = !hasChildren;
    return r;
}

TicketSavePlan planTicketSave(const TicketSaveInput& in, const std::function<bool()>& askOverFifty,
    const std::function<bool(const std::string&)>& nameFree)
{
    TicketSavePlan plan;
    if (in.treeItems <= 0) {
        plan.verdict = SaveVerdict::NoTree;
        plan.textId = 3040;
        return plan;
    }
    if (in.name.empty()) {
        plan.verdict = SaveVerdict::EmptyName;
        plan.textId = 141;
        return plan;
    }
    // The question is asked only for an ordinary ticket over 50 questions. A null askOverFifty
    // counts as No.
    if (!in.control && in.questionTotal > 50 && !(askOverFifty && askOverFifty())) {
        plan.verdict = SaveVerdict::OverFifty;
        return plan;
    }
    if (in.control && in.questionTotal < 30) {
        plan.verdict = SaveVerdict::ControlUnder;
        plan.textId = 115;
        return plan;
    }
    plan.storedName = in.control ? controlTicketName(in.name, in.controlPrefix) : in.name;
    // A control ticket typed as "A" with prefix "P" is stored as "P A". When its row already bears
    // "P A", this is no rename and the name is not checked.
    if (in.name != in.storedName && plan.storedName != in.rowName) {
        // the name that will be stored is the one that must be free
        if (!nameFree || !nameFree(plan.storedName)) {
            plan.verdict = SaveVerdict::NameTaken;
            plan.textId = 170;
            return plan;
        }
        plan.createRow = in.editState != kCardCreated;
    }
    // The sections come last, so an empty name or a name clash is reported before missing
    // sections.
    if (in.sectionsWithSelector <= 0) {
        plan.verdict = SaveVerdict::NoSections;
        plan.textId = 151;
        return plan;
    }
    plan.verdict = SaveVerdict::Save;
    return plan;
}

CBiletSaveRec buildSaveRecord(const TicketSavePlan& plan, bool control, int timeLimit, int questionTotal,
    const CardSectionRows& sections, const std::map<const void*, CRandomSetRec>& randomSets)
{
    CBiletSaveRec rec;
    rec.time_limit = control ? 0 : timeLimit;
    // A control ticket always gets 30, whatever questionTotal says.
    rec.count_vopr = control ? 30 : questionTotal;
    rec.is_control_blt = control ? 1 : 0;
    rec.card_name = plan.storedName;
    rec.sections = sections;
    // The sets go into the record in the map's key order, and the keys themselves are not kept.
    for (const auto& [item, set] : randomSets)
        rec.randomSets.push_back(set);
    return rec;
}
