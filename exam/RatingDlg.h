#pragma once

// The rating coefficients: five factors from 0 to 1 with which every finished test run is rated,
// kept in the settings store through CRating. The numbers are shown and read with a point whatever
// the locale.

#include "shell/DialogBase.h"

#include <QString>

#include <optional>
#include <string>

// The shortest text that reads back as the same double ("0.25", "1", "0").
std::string coefficientText(double value);
// A number written with a point, blanks around it allowed; nothing for any other text (a comma,
// "nan", "inf", a trailing word, an empty text).
std::optional<double> parseCoefficient(const std::string& text);

class CRatingDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CRatingDlg(QWidget* parent = nullptr);

    // The edit controls in the order of the coefficients.
    static constexpr int kControls[5] = {1004, 1005, 1033, 1034, 1035};

    double values[5] = {0, 0, 0, 0, 0};

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString m_shown[5];  // the values' texts as the dialog opened with them
};

// Shows the dialog modally (the frame's command).
void openRatingDialog();
