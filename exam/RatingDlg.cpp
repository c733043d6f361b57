/*
 * Shows the five rating coefficients and stores edited ones. OnInitDialog reads them through
 * CRating into values, writes each as text with coefficientText and keeps that text in m_shown.
 * OnOK keeps the value of any field whose text is unchanged, requires a parsed number from 0 to 1
 * everywhere else, and reports all refused fields in one message. It writes the five coefficients
 * together and closes only when the store accepts them.
 */
#include "exam/RatingDlg.h"

#include "data/Rating.h"
#include "shell/LangLibrary.h"
#include "shell/TextEntry.h"

#include <QLineEdit>
#include <QStringList>

#include <charconv>
#include <cmath>

namespace {

constexpr int kTemplate = 108;
// "Enter a number." / "Enter a number from %1% to %2%."
constexpr int kTextNotANumber = 2701;
constexpr int kTextOutOfRange = 2702;
constexpr int kTextNothingStored = 2601;

}  // namespace

std::string coefficientText(double value)
{
    char buffer[64];
    // Without a format argument std::to_chars writes the shortest text that reads back as the same
    // double, with a point in any locale.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::optional<double> parseCoefficient(const std::string& text)
{
    // Blanks and tabs are trimmed from both ends; a text made only of them, or an empty text,
    // gives nothing.
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const std::size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    double value = 0;
    // fixed | scientific accepts "0.5" and "1e-1" but not hex. Requiring r.ptr == end refuses a
    // trailing word or a comma, as in "0,5", and isfinite refuses "inf" and "nan".
    const auto r = std::from_chars(begin, end, value, std::chars_format::fixed | std::chars_format::scientific);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

CRatingDlg::CRatingDlg(QWidget* parent) : CDialogBase(kTemplate, parent) {}

bool CRatingDlg::OnInitDialog()
{
    CRatingCoefficients k;
    // A return of 0 means the coefficients were read; otherwise values keeps what it held, zeros
    // in a fresh dialog.
    if (CRating().getCoefficients(k) == 0) {
        values[0] = k.k_err;
        values[1] = k.k_help;
        values[2] = k.k_text;
        values[3] = k.k_cod;
        values[4] = k.k_book;
    }
    for (int i = 0; i < 5; ++i) {
        m_shown[i] = QString::fromStdString(coefficientText(values[i]));
        if (auto* edit = control<QLineEdit>(kControls[i]))
            edit->setText(m_shown[i]);
    }
    return true;
}

void CRatingDlg::OnOK()
{
    // every refused coefficient at once, each named by its label; the first gets the focus
    double read[5];
    QStringList problems;
    QLineEdit* first = nullptr;
    for (int i = 0; i < 5; ++i) {
        auto* edit = control<QLineEdit>(kControls[i]);
        const std::optional<double> value = edit ? parseCoefficient(edit->text().toStdString()) : std::nullopt;
        // a value shown as it was given is taken unchanged, whatever stored it
        if (edit && edit->text() == m_shown[i]) {
            read[i] = values[i];
            continue;
        }
        if (value && *value >= 0.0 && *value <= 1.0) {
            read[i] = *value;
            continue;
        }
        // A parsed number outside 0..1 gets the range text filled with 0 and 1; text that does not
        // parse gets the not-a-number text.
        const QString cause = value ? formatLangText(loadLangString(kTextOutOfRange), 0, 1) : loadLangString(kTextNotANumber);
        problems << (edit ? namedFieldText(*edit, cause) : cause);
        if (!first)
            first = edit;
    }
    if (!problems.isEmpty()) {
        messageBox(problems.join(QLatin1Char('\n')), MB_ICONWARNING);
        if (first) {
            first->setFocus();
            first->selectAll();
        }
        return;
    }
    // values is updated only after the store accepts all five, so a refused store leaves both the
    // dialog and values unchanged.
    if (CRating().setCoefficients({read[0], read[1], read[2], read[3], read[4]}) != 0) {
        messageBox(kTextNothingStored, MB_ICONERROR);  // the typed values stay for another try
        return;
    }
    std::copy(read, read + 5, values);
    done(IDOK);
}

void openRatingDialog()
{
    CRatingDlg dialog;
    dialog.DoModal();
}
