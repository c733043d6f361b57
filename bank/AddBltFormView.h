#pragma once

// The ticket editor's form (layout 240): the speciality's section tree with a selector per
// section, the ticket's name, time limit and kind. It works on the ticket the instructor facade
// holds open; the rules it follows are TicketEditModel's, the form only shows them. The frame
// (CAddBltFrame) holds it above a question view; the fast-ticket frame shows it alone.

#include "bank/ComboEditer.h"
#include "bank/TreeFile.h"
#include "data/Card.h"
#include "data/RandomSet.h"
#include "shell/DocTemplates.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CTreeCtrlBase;
class CViewQuest;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTreeWidgetItem;
namespace mfcx { class ComboBox; }

class CAddBltFormView : public QWidget, public CComboEditer, public ITicketEditorForm {
    Q_OBJECT
public:
    static constexpr int kTemplate = 240;
    enum : int {
        kTree = 1162, kName = 1039, kTime = 1040, kTimeSpin = 1283, kTotal = 1033,
        kNormal = 1031, kControl = 1278, kMixed = 1022, kAll = 1169, kCount = 1020, kList = 1021,
        kCountBox = 1003, kCountSpin = 1282, kListBox = 1004, kLargest = 1034, kLargestNote = 1308,
        kShow = 1015, kShownSection = 1005, kQuestions = 1011, kConfirm = 1037, kCancel = 1311,
        kNameLabel = 1165, kTimeLabel = 1168, kSelectorLabel = 1309, kTotalLabel = 1310, kQuestionsLabel = 1312,
    };
    // Text ids of the editor.
    enum : int {
        kTextControlUnder = 115, kTextEmptyName = 141, kTextControlPrefix = 149, kTextNoSections = 151,
        kTextOverFifty = 158, kTextNameTaken = 170, kTextBadNumber = 361, kTextSaveFailed = 2501,
        kTextTicketGone = 2509,
        kTextSectionGone = 2517,  // a section the ticket names was deleted elsewhere
    };

    explicit CAddBltFormView(QWidget* parent = nullptr);
    ~CAddBltFormView() override;

    // ---- ITicketEditorForm ----
    void resetEditor() override;
    void refresh() override;
    bool closeEditor() override;

    // ---- CComboEditer ----
    void addComboString(const QString& text) override;

    // Checks and saves the ticket; true when it was saved.
    bool saveBilet();
    // Shows the selected section's questions in the frame's question view (1015).
    void showSectionQuestions();

    // The frame's parts the form calls.
    std::function<bool()> closeRequest;       // closeEditor
    std::function<void()> composeTitle;       // at the start of every refresh
    std::function<void()> selectionChanged;   // after a toggled check
    std::function<void(int command)> frameCommand;  // 1037 and 1311 forward 32918 and 32920
    std::function<void()> titleChanged;       // a save gave the form the ticket's name as title

    // ---- what the form holds ----
    QString title;
    bool simulator = false;
    bool controlTicket() const { return m_control; }
    int questionTotal() const { return m_questionTotal; }
    int ticketId() const { return m_ticketId; }
    const std::string& storedName() const { return m_storedName; }
    const std::map<TreeHandle, CRandomSetRec>& randomSets() const { return m_randomSets; }
    CTreeCtrlBase* tree() const { return m_tree; }
    QWidget* control(int id) const;
    // Hides the controls for the form's life: no rule of the form shows them again.
    void cutDown(const std::vector<int>& ids);

    // Whether a ticket editor or fast-ticket frame's form has the control ticket open.
    static bool controlTicketMode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setShown(QWidget* w, bool shown);
    void markModified();
    void onCheckToggled(QTreeWidgetItem* item);
    void onCurrentChanged();
    void onSelectorRadio(int id);
    void onCountRadio();
    void onListRadio();
    void onCountEdited(const QString& text);
    void onListEdited(const QString& text);
    void onKindRadio(bool control);
    void onTimeEdited();
    void onQuestionChosen(int index);
    // Steps the selector of an item goes through: ancestors cleared, selector set, counts shown.
    void storeSelector(QTreeWidgetItem* item, const std::string& selector);
    void recountAndShow();
    // The sections read again (changed at another workstation), the selections made here kept.
    void readTreeAgain();
    // A drop in the tree moved sections: the total and the random sets follow them.
    void onSubtreeDropped();
    void keyRandomSets(const std::vector<CRandomSetRec>& sets);
    // A save refused for sections deleted elsewhere: the tree read again, the sections named.
    void tellSectionsGone(const CBiletSaveRec& refused);
    // The selector controls hidden, the total and the selected section shown after a read.
    void showTreeRead();
    void showSelectorControls(QTreeWidgetItem* item, bool checked);
    void hideSelectorControls();
    void uncheckRadios();
    void setUpCount(QTreeWidgetItem* item, bool createSet);
    int largestCount(QTreeWidgetItem* item) const;
    bool countLabelVisible() const;
    void dropUncheckedSets();
    CViewQuest* questionView() const;
    std::string selectorOf(QTreeWidgetItem* item) const;
    bool itemChecked(QTreeWidgetItem* item) const;

    CTreeCtrlBase* m_tree = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_time = nullptr;
    QSpinBox* m_timeSpin = nullptr;
    QLineEdit* m_total = nullptr;
    QRadioButton* m_normal = nullptr;
    QRadioButton* m_controlRadio = nullptr;
    QRadioButton* m_mixed = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_count = nullptr;
    QRadioButton* m_list = nullptr;
    QLineEdit* m_countBox = nullptr;
    QSpinBox* m_countSpin = nullptr;
    QLineEdit* m_listBox = nullptr;
    QLabel* m_largest = nullptr;
    QLabel* m_largestNote = nullptr;
    QLabel* m_shownSection = nullptr;
    mfcx::ComboBox* m_questions = nullptr;
    QAbstractButton* m_show = nullptr;

    bool m_control = false;
    int m_questionTotal = 0;
    int m_timeLimit = 0;
    std::string m_storedName;
    int m_ticketId = 0;
    int m_specialityId = 0;
    std::map<TreeHandle, CRandomSetRec> m_randomSets;
    bool m_showing = false;
    QSet<QWidget*> m_cut;
};
