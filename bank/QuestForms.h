#pragma once

// The form views a question view works with. A frame registers its form in the pane registry's
// formPanes under the current mode; the question view finds it there and reaches it only through
// these interfaces (a checked cast), so a form of another kind is never taken for one of these.

#include <QString>

// The examination window's form: the run's answer box and counters, as the question view's answer
// clicks and its header line need them.
class IExamQuestForm {
public:
    virtual ~IExamQuestForm() = default;
    // The answer text as the form holds it (the text behind box 1048).
    virtual QString answerText() const = 0;
    // Takes the text and shows it in box 1048.
    virtual void showAnswerText(const QString& text) = 0;
    // The index of the question shown (0-based).
    virtual int currentQuestionIndex() const = 0;
    // The number of questions of the run.
    virtual int getQuestionCount() const = 0;
    // The questions of the run not answered yet (a simulator run's situation page not counted).
    virtual int questionsLeft() const = 0;
};

// The question editor's form: what the question view forwards to it and asks of it.
class IQuestEditorForm {
public:
    virtual ~IQuestEditorForm() = default;

    // Form commands the view forwards or runs.
    static constexpr int kAddVariant = 1017;
    static constexpr int kAddText = 1023;
    static constexpr int kAddHint = 1024;
    static constexpr int kDeleteQuestion = 1037;

    // Sets the flag that keeps the save button's state at the form's next update.
    virtual void setSuppressSaveEnable(bool value) = 0;
    // Runs one of the form's commands above.
    virtual void runFormCommand(int id) = 0;
    // Replaces the current question's body by a new item (asks first).
    virtual void replaceQuestionBody() = 0;
    // Shows the question selected in the form's question list (also refreshes that list's state).
    virtual void showCurrentQuestion() = 0;
    // The insert-class dialog; its result (IDOK when a class was chosen). The document reads its
    // insert class again afterwards.
    virtual int runInsertClassDialog() = 0;
    // The question list's selected entry (-1 for none); selecting one shows that question.
    virtual int selectedQuestionIndex() const = 0;
    virtual void selectQuestion(int index) = 0;
    // Selects the next entry; false at the last one.
    virtual bool selectNextQuestion() = 0;
};
