/*
 * Shows a group's name for editing and its creation time read-only. OK is enabled only after an
 * edit that leaves a non-blank name. The confirmed name goes to the caller's store before the
 * dialog closes.
 */
#include "exam/GropPropDlg.h"

#include "exam/GroupTree.h"
#include "platform/qt/TextCodec.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString withoutTrailingBlanks(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

}  // namespace

CGropPropDlg::CGropPropDlg(const CGroupRec& rec, QWidget* parent)
    : CDialogBase(kTemplate, parent), m_name(toQString(rec.name)), m_groupId(rec.id), m_createTime(rec.createTime)
{
}

QString CGropPropDlg::timeText(std::int64_t unixSeconds)
{
    // Zero or negative seconds mean no time, so the box stays empty.
    if (unixSeconds <= 0)
        return QString();
    return QDateTime::fromSecsSinceEpoch(unixSeconds).toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

bool CGropPropDlg::OnInitDialog()
{
    if (auto* name = control<QLineEdit>(kNameEdit)) {
        name->setText(m_name);
        guardEntry(kNameEdit, {CTreeCtrlGroup::kMaxNameLength, true});
        connect(name, &QLineEdit::textEdited, this, [this] {
            m_edited = true;
            updateOk();
        });
    }
    if (auto* time = control<QLineEdit>(kTimeEdit)) {
        time->setReadOnly(true);
        time->setText(timeText(m_createTime));
    }
    updateOk();
    return true;
}

void CGropPropDlg::updateOk()
{
    auto* name = control<QLineEdit>(kNameEdit);
    if (auto* ok = control<QPushButton>(IDOK))
        ok->setEnabled(m_edited && name && !withoutTrailingBlanks(name->text()).trimmed().isEmpty());
}

void CGropPropDlg::OnOK()
{
    auto* ok = control<QPushButton>(IDOK);
    // The button's enabled state is the single rule: OnOK does nothing while it is off.
    if (ok && !ok->isEnabled())
        return;
    if (auto* name = control<QLineEdit>(kNameEdit))
        m_name = withoutTrailingBlanks(name->text());
    // Without a store the dialog closes at once; a non-zero result keeps it open, with m_name
    // already updated.
    if (store && store(m_name) != 0)
        return;
    done(IDOK);
}
