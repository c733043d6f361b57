#pragma once

// The question editor: the questions of one question node, a narrow form of commands and the
// question list on the left, the question view on the right. The form keeps the node's record,
// the questions' help tags and attribute rows; they follow their questions when questions are
// added, deleted or moved, and the save stores them with the document in one transaction.

#include "bank/ComboEditer.h"
#include "bank/QuestForms.h"
#include "bank/QuestListForm.h"
#include "bank/QuestPaneFrame.h"
#include "data/QuestAttributes.h"
#include "data/Records.h"
#include "shell/CommandTarget.h"
#include "shell/InstructorEditor.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDocQuest;
class CViewQuest;
class QComboBox;
class QLineEdit;

// What the form's buttons depend on.
struct EditorState {
    bool loggedIn = true;
    bool hasFile = true;      // a question node
    bool complete = true;     // every stored row was read: the node may be edited
    int lastQuestNum = 0;
    bool situation = false;
    int comboCount = 0;
    int selectedNumber = 0;   // the current question's number, 0 without one
    bool modified = false;
    bool suppressSaveEnable = false;
    bool saveEnabledNow = false;  // 1019 as it stands
};
struct EditorEnabling {
    bool addQuestion = false;  // 1014
    bool addVariant = false;   // 1017
    bool addText = false;      // 1023
    bool addHint = false;      // 1024
    bool save = false;         // 1019
    bool properties = false;   // 1032
    bool deleteQuestion = false;  // 1037
    bool attributes = false;   // 1015
    bool clearSuppress = false;   // the suppress flag was used up
};
EditorEnabling editorEnabling(const EditorState& s);

// What the edit commands depend on: the control with the focus.
struct EditFocus {
    bool edit = false;           // a single-line edit of the editor has the focus
    bool selection = false;      // with characters selected
    bool readOnly = false;
    bool clipboardText = false;  // the clipboard holds text
    bool loggedIn = true;
};
// 57634 copy and 57635 cut need a selection, 57637 paste a writable edit and text to paste;
// 57642 select all is always offered, 57643 undo too. Cut, paste and undo change the text, so
// they are the instructor's. False for any other id.
bool editCommandEnabled(int id, const EditFocus& f);

// The name a ".qst" file is written under.
std::string qstFileName(const std::string& chosen);

// How the question editor runs a node's store: aside, behind a progress window of the items stored
// of all with a Cancel (the program installs one); with none installed, here and unseen. The work
// is told a progress call (false stops it: it then answers 80 and stores nothing); the runner
// answers the work's result.
using NodeSaveProgress = std::function<bool(std::size_t stored)>;
using NodeSaveWork = std::function<int(const NodeSaveProgress& progress)>;
using NodeSaveRunner = std::function<int(QWidget* owner, std::size_t items, const NodeSaveWork& work)>;
void setNodeSaveRunner(NodeSaveRunner runner);
NodeSaveRunner nodeSaveRunner();

class CQuestFormView : public QWidget,
                       public CComboEditer,
                       public IQuestEditorForm,
                       public IQuestSaveForm,
                       public IQuestListForm {
    Q_OBJECT
public:
    static constexpr int kCombo = 1013;
    static constexpr int kAddQuestion = 1014;
    static constexpr int kSave = 1019;
    static constexpr int kProperties = 1032;
    static constexpr int kAttributes = 1015;
    static constexpr int kHelpTag = 1246;
    static constexpr int kHelpTagSwitch = 1247;

    CQuestFormView(CViewQuest* view, QWidget* parent = nullptr);
    ~CQuestFormView() override;

    void OnInitialUpdate();
    void OnUpdate();

    // CComboEditer
    void addComboString(const QString& text) override;
    // IQuestEditorForm
    void setSuppressSaveEnable(bool value) override { m_suppress = value; }
    void runFormCommand(int id) override;
    void replaceQuestionBody() override;
    void showCurrentQuestion() override;
    int runInsertClassDialog() override;
    int selectedQuestionIndex() const override;
    void selectQuestion(int index) override;
    bool selectNextQuestion() override;
    // IQuestSaveForm
    bool checkQuestionItems() override;
    bool saveQuestion() override { return OnSaveQuestion(); }
    // IQuestListForm
    void reloadQuestionList() override;
    // Reads this window's node (m_section) again; unsaved changes are dropped.
    void readNodeAgain();
    // The node's question attributes read anew into m_attrs; false when they could not be read.
    bool attributesReadAgain();
    // The node is held only in part (a part of its rows could not be read): read-only, and said.
    void holdOnlyPart();

    // 1254's copy: questions first..last of the source node appended; the numbers the source
    // lacks are named. 1253: the document as a ".qst" file. 1203: every node once, in list order.
    void copyQuestionsFrom(int sourceId, int first, int last);
    void saveAsQstFile();
    void startReviewPass();
    bool reviewing() const { return m_reviewing; }
    // Milliseconds between the review pass's nodes.
    static int& reviewInterval();
    // The nodes the last review pass showed, in order (tests).
    const std::vector<int>& reviewedNodes() const { return m_reviewed; }
    // 32867, 32877, 32800: the section list of mode 1, 2 or 3, modal, after the leave check.
    void openSectionList(int command);
    // 1248: the help tag's topic in the study book.
    void showHelpTopic();
    // 32874: the help file at its start topic.
    void showHelpFile();

    // The form's commands as the main window routes them: its buttons as they stand, the section
    // lists, 32874, 32900 and the edit commands. False when id is none of them.
    bool commandState(int id, bool& enabled) const;
    // Runs id when it is the form's and enabled now.
    bool onCommand(int id);
    EditFocus editFocus() const;

    // 1019; false when nothing was stored.
    bool OnSaveQuestion();
    // 32900: asks to save, closes the window; false when it stays.
    bool closeQuestionEditor();

    const CRazdelRec& section() const { return m_section; }
    const std::vector<std::string>& helpTags() const { return m_tags; }
    const std::vector<CCriticalComplexityRec>& attributes() const { return m_attrs; }
    QComboBox* combo() const { return m_combo; }
    bool suppressSaveEnable() const { return m_suppress; }
    // Buttons by id (tests).
    QWidget* control(int id) const;

private:
    CDocQuest* doc() const;
    int currentNumber() const;
    void fillCombo(int count);
    void enable(int id, bool on);
    void addQuestion();
    void addVariant();
    void addRoleItem(int type);
    void deleteQuestion();
    void questionProperties();
    void editAttributes();
    void moveQuestion(int from, int to);
    void shiftUp(int from);
    bool addItemFor(int questNum);
    bool copyQuestionFrom(int sourceId, int n);
    void copyFromSection();
    void reviewNext(std::vector<CRazdelRec> nodes, std::size_t next);

    CViewQuest* m_view;
    QPointer<CDocQuest> m_doc;  // the view's; it outlives the view
    QComboBox* m_combo = nullptr;
    QLineEdit* m_tagEdit = nullptr;
    CRazdelRec m_section;
    std::vector<CCriticalComplexityRec> m_attrs;
    std::vector<std::string> m_tags;
    bool m_suppress = false;
    bool m_numbersChanged = false;  // questions added, deleted, moved or copied since the last save
    bool m_reviewing = false;
    std::vector<int> m_reviewed;
    int m_loginListener = 0;
};

class CQuestFrame : public CQuestPaneFrame, public ICommandTarget, public IInstructorEditor {
    Q_OBJECT
public:
    explicit CQuestFrame(QWidget* parent = nullptr);
    ~CQuestFrame() override;

    CQuestFormView* form() const { return m_form; }

    // Opens the editor in the main window's document area, maximised; null without a frame.
    static CQuestFrame* open();

    // Commands go first to the question view when it has the focus, then to the form, then to
    // the frame's own: 32838 background colour, 32799 insert class and 32839 document layout
    // (the instructor's), 32850 print all questions, 32874 the help file, 32900 close.
    bool commandState(int id, bool& enabled) override;
    // False when no part serves id or it is disabled now.
    bool onCommand(int id) override;
    // The question editor kind's menu.
    int menuResource() const override;
    // The instructor logs out: the close command's rule (asks to save), then the window closes.
    bool closeForLogOut() override { return m_form->closeQuestionEditor(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CQuestFormView* m_form = nullptr;
};
