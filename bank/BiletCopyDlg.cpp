/*
 * Offers the specialities that loadBiletSpecialities gives for the ticket, minus the ticket's own,
 * and copies the ticket into the one chosen through copyBilet. OK starts disabled and follows the
 * combo: updateOk enables it only while an entry is chosen, and it runs both on each index change
 * and once at the end of OnInitDialog. OnOK does not close the dialog, so after a copy the user
 * can pick another speciality and copy again.
 */
#include "bank/BiletCopyDlg.h"

#include "data/Card.h"
#include "data/Speciality.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

CBiletCopyDlg::CBiletCopyDlg(int ticketId, QWidget* parent) : CDialogBase(kTemplate, parent), m_ticketId(ticketId)
{
    m_combo = control<QComboBox>(kSpecialities);
    if (m_combo)
        connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { updateOk(); });
}

bool CBiletCopyDlg::OnInitDialog()
{
    if (auto* ok = control<QAbstractButton>(IDOK))
        ok->setEnabled(false);
    if (!m_combo)
        return true;
    std::vector<CSpecRec> candidates;
    std::vector<CSpecRec> own;
    loadBiletSpecialities(m_ticketId, candidates);
    loadBiletSpeciality(m_ticketId, own);
    // A ticket with no speciality row gives 0 here, so no candidate is left out unless its own kod
    // is 0.
    const unsigned ownKod = own.empty() ? 0 : own.front().kod;
    {
        // Without the blocker, the first addItem on the empty combo would make entry 0 current and
        // fire updateOk for each change; updateOk runs once at the end instead.
        const QSignalBlocker block(m_combo);
        for (const CSpecRec& spec : candidates)
            if (spec.kod != ownKod)
                m_combo->addItem(toQString(spec.speciality), static_cast<int>(spec.kod));
        // No entry is preselected, so OK stays disabled until the user picks a speciality.
        m_combo->setCurrentIndex(-1);
    }
    // an empty list says why: there is no other speciality, or none lists the ticket's sections
    const bool empty = m_combo->count() == 0;
    m_combo->setEnabled(!empty);
    if (auto* why = control<QLabel>(kWhyEmpty)) {
        if (empty) {
            std::vector<CSpecRec> leaves;
            loadLeafSpecialities(true, leaves);
            const bool another = std::any_of(leaves.begin(), leaves.end(),
                                             [&](const CSpecRec& spec) { return spec.kod != ownKod; });
            why->setText(loadLangString(another ? kTextNoSpecialityHolds : kTextNoOtherSpeciality));
        }
        why->setVisible(empty);
    }
    updateOk();
    return true;
}

void CBiletCopyDlg::updateOk()
{
    if (auto* ok = control<QAbstractButton>(IDOK))
        ok->setEnabled(m_combo && m_combo->currentIndex() >= 0);
}

void CBiletCopyDlg::OnOK()
{
    if (!m_combo || m_combo->currentIndex() < 0)
        return;
    // The entry's data is the speciality's kod, stored as an int when the combo was filled.
    const int target = m_combo->currentData().toInt();
    // "copied" only when the copy really went in; a failed copy leaves nothing behind
    if (copyBilet(m_ticketId, target) == 0)
        messageBox(kTextCopied, MB_OK);
    else
        messageBox(kTextCopyFailed, MB_OK | MB_ICONERROR);
}
