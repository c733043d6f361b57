#pragma once

// The fast ticket: a signed-in student assembles his own ticket from his speciality's sections,
// each checked section giving a number of random questions, confirms, and the examination runs
// on it. The ticket editor's form alone, cut down to the count selector, in a fixed frame.

#include "bank/AddBltFrame.h"

#include <QPointer>

#include <string>

class CBiletListDlg;

class CFastBltFrame : public CAddBltFrame {
    Q_OBJECT
public:
    enum : int { kConfirm = 32918, kCancel = 32920 };
    enum : int { kTextConfirm = 190, kTextConfirmOk = 191, kTextConfirmCancel = 192, kTextNothingChosen = 193 };

    explicit CFastBltFrame(QWidget* parent = nullptr);
    ~CFastBltFrame() override;

    // The fast-ticket frame that is open; null when none is.
    static CFastBltFrame* current();

    // The choice list that opened the frame; it begins the saved ticket.
    QPointer<CBiletListDlg> listDialog;
    std::string ticketName;
    const int minimumQuestions = 1;

    // The ticket's name as the frame's title and the text of the name box.
    void setTitle(const std::string& name);
    // The ticket this frame was opened for (the one Cancel deletes); 0 when none was open.
    int ticketId() const { return m_ticketId; }
    // Whether confirming is offered (some section checked).
    bool confirmable() const { return m_confirmable; }

    void onSelectionChanged() override;
    bool runCommand(int id) override;
    // An empty menu of its own: the main menu stays, with the confirm command on it.
    int menuResource() const override { return 0; }

    // Opens the frame for the ticket the choice list created; null without a main window.
    static CFastBltFrame* open();

private:
    void confirm();
    void cancel();
    void closeFast();

    bool m_confirmable = false;
    int m_ticketId = 0;  // this frame's own ticket
};
