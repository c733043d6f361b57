/*
 * Builds the caption and value rows of a test protocol from a student record and a run record.
 * Each caption comes from the ProtocolText look-up by text number, and each record text is
 * converted from 1251. finishedRunRows, storedRunRows and sessionEndRows all start with the person
 * block from personRows, then add ticket, question and answer counts, followed by rows that depend
 * on the run's regim. appendDetailRows adds the per-question rows after a run protocol.
 * protocolDuration, protocolRating and protocolDateTime format single values, and the first two
 * give an empty text for values out of range.
 */
#include "exam/ProtocolRows.h"

#include "data/Assesment.h"
#include "data/Group.h"
#include "platform/core/Cp1251.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

// Text numbers handed to the ProtocolText look-up; each value is a key in its table, so changing
// one changes which caption a row shows.
enum : int {
    kTextTicket = 411,
    kTextMark = 415,
    kTextRemark = 416,
    kTextAttestation = 427,
    kTextSurname = 436,
    kTextName = 437,
    kTextPatronymic = 438,
    kTextGroup = 439,
    kTextSpeciality = 440,
    kTextRunKind = 441,
    kTextControlTest = 443,
    kTextStarted = 446,
    kTextNoTicket = 448,
    kTextQuestions = 449,
    kTextRight = 450,
    kTextWrong = 451,
    kTextNotAnsweredAttestation = 452,
    kTextNotAnsweredRight = 453,
    kTextCodeUses = 454,
    kTextHintUses = 455,
    kTextTextUses = 456,
    kTextMarkStored = 458,
    kTextRating = 459,
    kTextDetails = 460,
    kTextTextUsesFinished = 471,
    kTextDuration = 472,
    kTextBookUses = 184,
    kTextAnswerRight = 206,
    kTextAnswerWrong = 207,
    kTextLearningRun = 401,
    kTextSimulatorRun = 419,
    kTextLearning = 478,
    kTextDeletedTicket = 960,
};

// The regim value handled as an attestation; the switches below also name 0 and 2 as the other
// known kinds.
constexpr int kAttestation = 1;

std::string number(long long value)
{
    return std::to_string(value);
}

// A record's 1251 text as row text.
std::string u(const std::string& cp1251)
{
    return cp1251ToUtf8(cp1251);
}

// The run's ticket name; a deleted ticket's (the database gives the data layer's name for it) in
// the language's own letters.
std::string ticketName(const CKontrRec& r, const ProtocolText& text)
{
    return r.card_name == deletedTicketName() ? text(kTextDeletedTicket) : u(r.card_name);
}

// Five person rows, then an empty row ({} leaves caption and value empty) that separates them from
// the run; every protocol opens with this block, and the group is first turned into its displayed
// name.
void personRows(std::vector<CProtocolRow>& rows, const CUserRec& s, const ProtocolText& text)
{
    rows.push_back({text(kTextSurname), u(s.Surname)});
    rows.push_back({text(kTextName), u(s.Name)});
    rows.push_back({text(kTextPatronymic), u(s.Patronymic)});
    rows.push_back({text(kTextGroup), u(toDisplayGroupName(s.Cluster))});
    rows.push_back({text(kTextSpeciality), u(s.speciality)});
    rows.push_back({});
}

// Questions not answered right: in an attestation those never answered, otherwise the wrong
// answers and those never answered.
long long notAnsweredRight(const CKontrRec& r)
{
    const long long questions = r.woprocow;
    const long long answers = r.detail.otwetow;
    const long long wrong = r.detail.oshibok;
    // Computed in signed numbers, so more answers than questions gives a negative count instead of
    // wrapping; callers show the row only when it is positive. With 20 questions, 15 answers and 3
    // wrong, an attestation gives 20 - 15 = 5 and other kinds give 3 + 20 - 15 = 8.
    return r.regim == kAttestation ? questions - answers : wrong + questions - answers;
}

void notAnsweredRow(std::vector<CProtocolRow>& rows, const CKontrRec& r, const ProtocolText& text)
{
    // The caption follows the same attestation test as the count, so the row says which of the two
    // counts it holds.
    rows.push_back({text(r.regim == kAttestation ? kTextNotAnsweredAttestation : kTextNotAnsweredRight),
                    number(notAnsweredRight(r))});
}

} // namespace

std::string protocolDuration(std::int64_t tknach, std::int64_t tkkon)
{
    // A run that has no end yet (tkkon 0), or an end before its start, gives an empty cell instead
    // of a negative time.
    if (tkkon == 0 || tkkon < tknach)
        return std::string();
    const std::int64_t s = tkkon - tknach;
    char buf[48];
    // The seconds are split into hours, minutes and seconds, and the hours are not taken modulo
    // 24: 3725 s gives "01:02:05" and 90000 s gives "25:00:00".
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

std::string protocolRating(float rating)
{
    // Written as a negated range test so that NaN also fails, because every comparison with NaN is
    // false.
    if (!(rating >= 0.0f && rating <= 5.0f))
        return std::string();
    // two decimals with a point whatever the locale
    char buf[32];
    // std::to_chars ignores the locale; fixed with precision 2 rounds, so 4.5 gives "4.50" and
    // 3.456 gives "3.46".
    const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(rating), std::chars_format::fixed, 2);
    return std::string(buf, end.ptr);
}

std::string protocolDateTime(std::int64_t unixTime, const char* separator)
{
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm {};
    // localtime_r converts in the process's local time zone into a private tm, so the result
    // depends on the machine's zone setting.
    localtime_r(&t, &tm);
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and the two-digit year; with "   "
    // as separator the output looks like "05.03.24   14:07:09".
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d%s%02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100,
                  separator, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// A control ticket drops the right, wrong and not-answered rows and the rating. Help counters
// appear only for regim 0 or 2, and the mark appears only for an attestation with a mark above 0.
std::vector<CProtocolRow> finishedRunRows(const CUserRec& student, const CKontrRec& r, bool controlTicket,
                                          const ProtocolText& text)
{
    std::vector<CProtocolRow> rows;
    personRows(rows, student, text);
    rows.push_back({text(kTextTicket) + " " + number(r.bilet_id), ticketName(r, text)});
    rows.push_back({text(kTextQuestions), number(r.woprocow)});
    if (!controlTicket) {
        // The cast makes the subtraction signed: 15 answers with 3 wrong gives 12, and more wrong
        // answers than answers gives a negative number instead of a wrapped one.
        rows.push_back({text(kTextRight), number(static_cast<long long>(r.detail.otwetow) - r.detail.oshibok)});
        rows.push_back({text(kTextWrong), number(r.detail.oshibok)});
        if (notAnsweredRight(r) > 0)
            notAnsweredRow(rows, r, text);
    }
    // Only these two kinds count code, hint, text and book uses; an attestation and any unknown
    // regim show none of them.
    if (r.regim == 0 || r.regim == 2) {
        rows.push_back({text(kTextCodeUses), number(r.detail.kod_ot)});
        rows.push_back({text(kTextHintUses), number(r.detail.help)});  // counted as the stored protocol counts them
        rows.push_back({text(kTextTextUsesFinished), number(r.detail.text)});
        rows.push_back({text(kTextBookUses), number(r.detail.use_book)});
    }
    if (!controlTicket)
        rows.push_back({text(kTextRating), protocolRating(r.detail.rating)});
    rows.push_back({text(kTextDuration), protocolDuration(r.tknach, r.tkkon)});
    if (r.regim == kAttestation && r.detail.ocenka > 0)
        rows.push_back({text(kTextMark), number(r.detail.ocenka)});
    return rows;
}

// Unlike the finished-run protocol, this one adds the run kind and start time, always shows right
// and wrong counts, shows an attestation's remark and stored mark, and gives every regim other
// than 1 the help counters.
std::vector<CProtocolRow> storedRunRows(const CUserRec& student, const CKontrRec& r, bool controlTicket,
                                        const ProtocolText& text)
{
    std::vector<CProtocolRow> rows;
    personRows(rows, student, text);
    std::string kind;
    // An unknown regim leaves the kind empty, but the kind row is still added.
    switch (r.regim) {
    case 0: kind = text(kTextControlTest); break;
    case 1: kind = text(kTextAttestation); break;
    case 2: kind = text(kTextSimulatorRun); break;
    default: break;
    }
    rows.push_back({text(kTextRunKind), kind});
    rows.push_back({text(kTextStarted), protocolDateTime(r.tknach, "   ")});
    rows.push_back({});
    // Ticket number 0 shows the no-ticket text in the caption, while the value still comes from
    // the stored ticket name.
    rows.push_back({text(kTextTicket) + " " + (r.bilet_id == 0 ? text(kTextNoTicket) : number(r.bilet_id)),
                    ticketName(r, text)});
    rows.push_back({text(kTextQuestions), number(r.woprocow)});
    rows.push_back({text(kTextRight), number(static_cast<long long>(r.detail.otwetow) - r.detail.oshibok)});
    rows.push_back({text(kTextWrong), number(r.detail.oshibok)});
    // For integers, >= 1 is the same test as > 0, so the condition matches the finished-run
    // protocol apart from the control-ticket check.
    if (notAnsweredRight(r) >= 1 && !controlTicket)
        notAnsweredRow(rows, r, text);
    if (r.regim == kAttestation) {
        rows.push_back({text(kTextRemark), u(r.detail.prepod_remark)});
        // The stored mark row is always present for an attestation; a mark of 0 or less leaves its
        // value empty.
        rows.push_back({text(kTextMarkStored), r.detail.ocenka > 0 ? number(r.detail.ocenka) : std::string()});
    } else {
        rows.push_back({text(kTextCodeUses), number(r.detail.kod_ot)});
        rows.push_back({text(kTextHintUses), number(r.detail.help)});
        rows.push_back({text(kTextTextUses), number(r.detail.text)});
        rows.push_back({text(kTextBookUses), number(r.detail.use_book)});
    }
    if (!controlTicket)
        rows.push_back({text(kTextRating), protocolRating(r.detail.rating)});
    return rows;
}

// The numbering starts at 1 through pre-increment and follows the order of answers; each row pairs
// the section name with the right or wrong text.
void appendDetailRows(std::vector<CProtocolRow>& rows, const std::vector<CQuestResultRow>& answers,
                      const ProtocolText& text)
{
    rows.push_back({});
    rows.push_back({text(kTextDetails), std::string()});
    rows.push_back({});
    int n = 0;
    for (const CQuestResultRow& a : answers)
        rows.push_back({number(++n) + ". " + u(a.sectionName), text(a.answer.isRight ? kTextAnswerRight : kTextAnswerWrong)});
}

std::vector<CProtocolRow> sessionEndRows(const CUserRec& student, const std::vector<CObutsRec>& learnings,
                                         const std::vector<CKontrRec>& results, const ProtocolText& text)
{
    std::vector<CProtocolRow> rows;
    personRows(rows, student, text);
    // The heading row puts its text in the value column and leaves the caption empty, as do the
    // learning and run-kind headings below.
    rows.push_back({std::string(), text(kTextRunKind)});
    // The learning block, with its heading, appears only when there is at least one learning run.
    if (!learnings.empty()) {
        rows.push_back({});
        rows.push_back({std::string(), text(kTextLearning)});
        rows.push_back({});
        for (const CObutsRec& l : learnings)
            rows.push_back({text(kTextLearningRun), u(l.razdel)});
    }
    for (const CKontrRec& r : results) {
        int kind = 0;
        switch (r.regim) {
        case 0: kind = kTextControlTest; break;
        case 1: kind = kTextAttestation; break;
        case 2: kind = kTextSimulatorRun; break;
        // continue skips the whole block for any regim other than 0, 1 or 2, so unknown runs leave
        // no rows at all.
        default: continue;
        }
        const bool helps = r.regim == 0 || r.regim == 2;
        rows.push_back({});
        rows.push_back({std::string(), text(kind)});
        // A ticket number of 0 or below shows the no-ticket text as the value instead of the
        // ticket name.
        rows.push_back({text(kTextTicket) + number(r.bilet_id), r.bilet_id <= 0 ? text(kTextNoTicket) : ticketName(r, text)});
        rows.push_back({text(kTextQuestions), number(r.woprocow)});
        rows.push_back({text(kTextRight), number(static_cast<long long>(r.detail.otwetow) - r.detail.oshibok)});
        rows.push_back({text(kTextWrong), number(r.detail.oshibok)});
        // This is the non-attestation formula of notAnsweredRight, computed inline; it is shown
        // only for kinds 0 and 2, so attestation blocks never carry the row.
        const long long notRight = static_cast<long long>(r.detail.oshibok) + r.woprocow - r.detail.otwetow;
        if (helps && notRight > 0)
            rows.push_back({text(kTextNotAnsweredRight), number(notRight)});
        if (helps) {
            rows.push_back({text(kTextCodeUses), number(r.detail.kod_ot)});
            rows.push_back({text(kTextHintUses), number(r.detail.help)});
            rows.push_back({text(kTextTextUses), number(r.detail.text)});
            rows.push_back({text(kTextBookUses), number(r.detail.use_book)});
        }
        // The mark row is always added, and left empty when the mark is 0; a trailing empty row
        // closes each run block.
        rows.push_back({text(kTextMark), r.detail.ocenka == 0 ? std::string() : number(r.detail.ocenka)});
        rows.push_back({});
    }
    return rows;
}
