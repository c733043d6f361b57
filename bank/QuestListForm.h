#pragma once

// The question editor's form as the section list drives it after opening a question node: it
// loads the questions of the instructor's open section.

class IQuestListForm {
public:
    virtual ~IQuestListForm() = default;
    virtual void reloadQuestionList() = 0;
};
