#pragma once

// Copies one ticket into another speciality: only specialities whose question lists hold the
// ticket's sections are offered, never the ticket's own. The dialog stays open after a copy, so
// one ticket can go to several specialities in turn.

#include "shell/DialogBase.h"

class QComboBox;

class CBiletCopyDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 601;
    static constexpr int kSpecialities = 1316;
    static constexpr int kWhyEmpty = 1318;  // says why nothing is offered
    static constexpr int kTextCopied = 197;
    static constexpr int kTextCopyFailed = 2502;
    static constexpr int kTextNoOtherSpeciality = 3160;
    static constexpr int kTextNoSpecialityHolds = 3161;

    explicit CBiletCopyDlg(int ticketId, QWidget* parent = nullptr);

    QComboBox* specialities() const { return m_combo; }

protected:
    bool OnInitDialog() override;
    // Copies into the chosen speciality; the dialog stays open.
    void OnOK() override;

private:
    void updateOk();

    int m_ticketId;
    QComboBox* m_combo = nullptr;
};
