#pragma once

// The ticket editor's rules without a window: the selector forms a section may take, how the
// count and list boxes turn into a selector, how the open ticket's edit state moves, and what a
// save decides before anything is written. The form (CAddBltFormView) shows what this answers.
// Texts are Windows-1251.

#include "data/Card.h"
#include "data/RandomSet.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

// The kinds of a section's selector string.
enum class SelectorKind {
    Empty,  // ""
    All,    // "*"
    Mixed,  // "#"
    List,   // question numbers, each followed by ","
    Count,  // N questions drawn at random
};

// A stored selector that holds "," or "!" reads back as a list; one that is none of "", "*", "#"
// and no list reads back as a count.
SelectorKind selectorKind(std::string_view selector);

// Box 1004 takes at most this many characters, so the normalised list fits a 255-character row.
inline constexpr int kListBoxLimit = 254;

// The list box read against a section of maxNumber questions.
struct ListSelectorRead {
    bool refused = false;       // a token was 0, not a number, or above maxNumber (text 361)
    std::string selector;       // what to store; refused: the accepted part
    bool store = true;          // refused with nothing accepted stores nothing
    std::string boxText;        // what the box shows afterwards (the text as typed unless refused)
};
// Tokens are split at blank, comma, exclamation mark and semicolon; each accepted one is written
// in decimal followed by ",". No token: the box's text unchanged (so an empty box stores "").
ListSelectorRead readListSelector(std::string_view text, int maxNumber);

// The count box: the leading decimal number; stored as that number in decimal when it lies in
// 1..maxCount, else nothing (false).
bool readCountSelector(std::string_view text, int maxCount, std::string& selector);

// Edit-state moves of the open ticket (data/Card.h's states).
int markedModified(int state);   // 0 and 3 become 2; 1 and 2 stay
int markedUnchanged(int state);  // 3
// A save that failed after CCard::save had set 3: a created ticket stays created, else modified.
int stateAfterFailedSave(int stateBefore);

// The name a control ticket is stored under: the prefix, a blank and the name, unless the name
// already holds the prefix.
std::string controlTicketName(const std::string& name, const std::string& prefix);

// What the selector radios show for a section (step 2.1 and 6.1 of the editor's rules).
struct SelectorRadios {
    bool visible = false;      // the selector controls are shown and enabled at all
    bool countEnabled = false;  // 1020
    bool mixedEnabled = false;  // 1022
    bool allEnabled = false;    // 1169
    bool listEnabled = false;   // 1021: only for a section without children
};
// A checked section of an ordinary, non-control ticket offers the radios; a control or simulator
// ticket never does.
SelectorRadios radiosFor(bool checked, bool hasChildren, bool simulator, bool control);

// ---- saving ----

struct TicketSaveInput {
    int treeItems = 0;
    std::string name;          // as typed
    std::string storedName;    // as last loaded or saved
    std::string rowName;       // the name the open ticket's row bears now (prefixed for a control ticket)
    bool control = false;
    int questionTotal = 0;     // recomputed by the tree
    int sectionsWithSelector = 0;
    int editState = kCardEmpty;
    std::string controlPrefix;  // text 149
};

enum class SaveVerdict {
    Silent,         // nothing to say
    NoTree,         // 3040: the speciality has no sections, nothing to make the ticket of
    EmptyName,      // 141
    OverFifty,      // 158 answered anything but Yes
    ControlUnder,   // 115
    NameTaken,      // 170
    NoSections,     // 151
    Save,           // write the record
};

struct TicketSavePlan {
    SaveVerdict verdict = SaveVerdict::Silent;
    int textId = 0;            // the message to show, 0 for none
    std::string storedName;     // the name the record carries (prefixed for a control ticket)
    bool createRow = false;    // the name changed and the ticket is not a fresh one: a new row first
};

// Runs the checks in the editor's order. A name that will be stored as the row already bears it
// is no rename (a control ticket's typed name differs from its stored, prefixed one). askOverFifty asks text 158 (true for Yes); nameFree
// answers whether no ticket of the speciality bears the name that will be stored.
TicketSavePlan planTicketSave(const TicketSaveInput& in, const std::function<bool()>& askOverFifty,
    const std::function<bool(const std::string&)>& nameFree);

// The save record: 30 questions, no time limit and the prefixed name for a control ticket.
CBiletSaveRec buildSaveRecord(const TicketSavePlan& plan, bool control, int timeLimit, int questionTotal,
    const CardSectionRows& sections, const std::map<const void*, CRandomSetRec>& randomSets);
