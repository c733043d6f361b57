#pragma once

// A group's name and creation time; the name can be edited. The dialog stores through the caller's
// store, which says why when it fails: the dialog then stays open with the typed name. OK is
// offered once the name was edited and while it is not blank.

#include "data/Group.h"
#include "shell/DialogBase.h"

#include <QString>

#include <functional>

class CGropPropDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 386;
    static constexpr int kNameEdit = 1243;
    static constexpr int kTimeEdit = 1244;

    CGropPropDlg(const CGroupRec& rec, QWidget* parent = nullptr);

    // The name confirmed with OK, trailing blanks dropped.
    QString getName() const { return m_name; }
    int groupId() const { return m_groupId; }

    // Called on OK with the name; 0 closes the dialog, anything else keeps it open.
    std::function<int(const QString&)> store;

    // The creation time as the dialog shows it: local time, "dd.MM.yyyy HH:mm"; empty for 0.
    static QString timeText(std::int64_t unixSeconds);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void updateOk();

    QString m_name;
    int m_groupId = 0;
    std::int64_t m_createTime = 0;
    bool m_edited = false;
};
