/*
 * Tests for CPaneRegistry, which keeps a form pane and a view pane for each mode. setPane and
 * getPane act on the current mode, while the static getPaneForMode reads any mode without changing
 * the current one. A window destroyed after registration reads null and keeps its entry, and
 * registering again replaces the pane, with null clearing it.
 */
#include "shell/PaneRegistry.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

TEST(PaneRegistry, PanesAreKeptPerMode)
{
    CPaneRegistry reg;
    QWidget editorForm, editorView, ticketsForm;

    reg.setCurrentMode(CPaneRegistry::kQuestionEditing);
    reg.setPane(reg.formPanes, &editorForm);
    reg.setPane(reg.viewPanes, &editorView);
    reg.setCurrentMode(CPaneRegistry::kTickets);
    // kTickets has no form pane yet, so null comes back even though kQuestionEditing has one.
    EXPECT_EQ(reg.getPane(reg.formPanes), nullptr);
    reg.setPane(reg.formPanes, &ticketsForm);

    EXPECT_EQ(reg.getPane(reg.formPanes), &ticketsForm);
    EXPECT_EQ(reg.getPane(reg.viewPanes), nullptr);
    EXPECT_EQ(CPaneRegistry::getPaneForMode(reg.formPanes, CPaneRegistry::kQuestionEditing), &editorForm);
    EXPECT_EQ(CPaneRegistry::getPaneForMode(reg.viewPanes, CPaneRegistry::kQuestionEditing), &editorView);
    // A mode that never registered anything reads null.
    EXPECT_EQ(CPaneRegistry::getPaneForMode(reg.formPanes, CPaneRegistry::kStudentSession), nullptr);

    reg.setCurrentMode(CPaneRegistry::kQuestionEditing);
    EXPECT_EQ(reg.getPane(reg.formPanes), &editorForm);
}

TEST(PaneRegistry, DestroyedWindowReadsNullAndOtherModesKeepTheirs)
{
    CPaneRegistry reg;
    QWidget sessionView;
    auto editorView = std::make_unique<QWidget>();

    reg.setCurrentMode(CPaneRegistry::kStudentSession);
    reg.setPane(reg.viewPanes, &sessionView);
    reg.setCurrentMode(CPaneRegistry::kQuestionEditing);
    reg.setPane(reg.viewPanes, editorView.get());
    // The registry must notice this destruction and read null instead of the old address.
    editorView.reset();

    EXPECT_EQ(reg.getPane(reg.viewPanes), nullptr);
    EXPECT_EQ(reg.viewPanes.size(), 2u);  // the entry stays; only its window is gone
    EXPECT_EQ(CPaneRegistry::getPaneForMode(reg.viewPanes, CPaneRegistry::kStudentSession), &sessionView);
}

TEST(PaneRegistry, RegistrationReplacesAndNullClears)
{
    CPaneRegistry reg;
    QWidget first, second;
    reg.setCurrentMode(CPaneRegistry::kQuestionViewer);
    reg.setPane(reg.viewPanes, &first);
    reg.setPane(reg.viewPanes, &second);
    EXPECT_EQ(reg.getPane(reg.viewPanes), &second);
    // Registering null clears the pane but keeps the entry, so the count stays at one.
    reg.setPane(reg.viewPanes, nullptr);
    EXPECT_EQ(reg.getPane(reg.viewPanes), nullptr);
    EXPECT_EQ(reg.viewPanes.size(), 1u);
}
