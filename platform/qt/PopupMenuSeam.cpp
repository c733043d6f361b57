/*
 * Sends each popup menu either to a queued test answer or to QMenu::exec. Both paths return a
 * command id read from an action's data. Its queue is separate from the modal seam's, but it asks
 * that seam whether a test is running.
 */
#include "platform/qt/PopupMenuSeam.h"

#include "platform/qt/ModalSeam.h"

#include <QAction>
#include <QMenu>

#include <deque>

namespace popupmenu {

namespace {

std::deque<Answer>& queue()
{
    static std::deque<Answer> q;
    return q;
}

}  // namespace

int trackPopupMenu(QMenu& menu, const QPoint& global)
{
    // Queued popup answers are used even when modal answers are off.
    if (!queue().empty()) {
        const Answer answer = std::move(queue().front());
        queue().pop_front();
        return answer(menu);
    }
    if (modal::answersEnabled()) {
        // a test that did not expect the popup: nothing is chosen, and the test hears of it
        modal::reportUnexpected(QStringLiteral("popup menu \"%1\" tracked with no answer queued").arg(menu.title()));
        return 0;
    }
    const QAction* chosen = menu.exec(global);
    // An action without data gives 0, the same as a dismissed menu.
    return chosen ? chosen->data().toInt() : 0;
}

void queueAnswer(Answer answer)
{
    queue().push_back(std::move(answer));
}

void queueCommand(int id)
{
    queueAnswer([id](QMenu&) { return id; });
}

int queuedAnswers()
{
    return static_cast<int>(queue().size());
}

QStringList takeUnusedAnswers()
{
    QStringList out;
    for (std::size_t i = 0; i < queue().size(); ++i)
        out << QStringLiteral("popup menu answer %1").arg(i + 1);
    queue().clear();
    return out;
}

QAction* findCommand(QMenu& menu, int id)
{
    for (QAction* action : menu.actions()) {
        if (action->menu()) {
            // Depth first: a submenu is searched fully before the entries after it. A submenu's
            // own entry never matches.
            if (QAction* found = findCommand(*action->menu(), id))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace popupmenu
