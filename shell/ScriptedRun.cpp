/*
 * Runs a test script against the live program. fromEnvironment reads the script, and parse turns
 * each line into a queued Step or, for answer lines, into an answer queued at once in the modal
 * seam, which hands answers to modal dialogs in script order. The shell calls begin, started and
 * showRequested as the program comes up, and ended, finished and closed as it goes down; each of
 * these writes a line to the report file. From started on, runNext takes steps from the front of
 * m_steps one at a time and reschedules itself through zero or short timers, so every command runs
 * from the event loop and waits while a modal dialog or answering work runs. The helpers in the
 * anonymous namespace act on dialog controls found by their number.
 */
#include "shell/ScriptedRun.h"

#include "platform/qt/CommandEvent.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/ListCtrl.h"
#include "shell/AnsweringWork.h"
#include "shell/DBServerAdressDlg.h"
#include "shell/DialogBase.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/SplashWnd.h"

#include <mysql++.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMdiSubWindow>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// Qt's own entry of a typed key: the window system's path, shortcuts first.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

// The menu of bar or menu that holds command, with the command's action; nulls when none does.
std::pair<QMenu*, QAction*> menuHolding(const QList<QAction*>& actions, int command)
{
    // The search is depth first: each popup's own plain entries are checked before its submenus,
    // and the first match in bar order wins.
    for (QAction* a : actions) {
        QMenu* popup = a->menu();
        if (!popup)
            continue;
        for (QAction* entry : popup->actions())
            if (!entry->menu() && !entry->isSeparator() && entry->data().toInt() == command)
                return {popup, entry};
        // The recursion walks the same entries again but descends only into those that carry a
        // submenu, because the others have no menu.
        if (auto found = menuHolding(popup->actions(), command); found.first)
            return found;
    }
    return {nullptr, nullptr};
}

// Writes text into control c<id> according to its kind, and leaves a control of any other kind, or
// a missing one, untouched. An address control is cleared when the text does not parse as a dotted
// address, so it never keeps its old value.
void fillControl(QDialog& dialog, int id, const QString& text)
{
    QWidget* control = findControl(dialog, id);
    if (auto* address = qobject_cast<CIPAddressCtrl*>(control)) {
        if (const auto value = parseDottedAddress(text.toStdString()))
            address->setAddress(*value);
        else
            address->clearAddress();
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // as typed: the dialog hears the edit
        edit->selectAll();
        // insert replaces the selection made just above, so the old text goes out in the same
        // edit.
        edit->insert(text);
    } else if (auto* area = qobject_cast<QTextEdit*>(control)) {
        // The text edit's content is replaced the same way, through a full selection.
        area->selectAll();
        area->insertPlainText(text);
    }
}

// The click goes through the button's own click, so toggling and clicked handlers run as they do
// for a user. A missing control or a control that is not a button is ignored.
void clickControl(QDialog& dialog, int id)
{
    if (auto* button = qobject_cast<QAbstractButton*>(findControl(dialog, id)))
        button->click();
}

// Makes the item at path ("0", "0/2": rows from the top level down) current in the view c<id>,
// or the entry of that row in the combo box c<id>.
bool selectItem(QDialog& dialog, int id, const QString& path)
{
    // A combo box takes the whole path as one row number. A row outside 0..count-1, such as 5 in a
    // box of three entries, fails without changing the box.
    if (auto* combo = qobject_cast<QComboBox*>(findControl(dialog, id))) {
        const int row = path.toInt();
        if (row < 0 || row >= combo->count())
            return false;
        combo->setCurrentIndex(row);
        return true;
    }
    auto* view = qobject_cast<QAbstractItemView*>(findControl(dialog, id));
    if (!view || !view->model())
        return false;
    QModelIndex index;
    // Each part of the path descends one level, always in column 0: for "0/2" the index goes to
    // row 0 at the top level, then to row 2 under it. A row that does not exist stops the walk
    // with false.
    for (const QString& row : path.split(QLatin1Char('/'))) {
        index = view->model()->index(row.toInt(), 0, index);
        if (!index.isValid())
            return false;
    }
    // setCurrentIndex goes through the view's selection model, so handlers of a current-item
    // change run.
    view->setCurrentIndex(index);
    view->scrollTo(index);
    return true;
}

// Opens the context menu of the view c<id> on its current item, as a right click there does, and
// chooses the entry of the command; false when the menu did not offer it enabled.
bool chooseFromContextMenu(QDialog& dialog, int id, int command)
{
    auto* view = qobject_cast<QAbstractItemView*>(findControl(dialog, id));
    if (!view)
        return false;
    // The event is aimed at the centre of the current item. With no current item the rect is
    // invalid, and a point just inside the viewport's corner is used instead.
    const QRect rect = view->visualRect(view->currentIndex());
    const QPoint at = rect.isValid() ? rect.center() : QPoint(1, 1);
    bool chosen = false;
    int tries = 0;
    // The timer starts before the event is sent because the view's handler may hold control inside
    // the menu's own loop until the menu closes. Ticking every 10 ms inside that loop, the timer
    // finds the menu and drives it.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The timer looks for the popup in use first, then for any visible top-level menu.
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!menu && top->isVisible())
                menu = qobject_cast<QMenu*>(top);
        if (!menu) {
            // After 300 ticks, about three seconds, the timer gives up looking, and chosen stays
            // false.
            if (++tries > 300)
                look.stop();
            return;
        }
        look.stop();
        for (QAction* action : menu->actions())
            if (action->data().toInt() == command && action->isEnabled()) {
                // Enter on the entry; a splash still up takes the first key for itself
                QPointer<QMenu> open(menu);
                for (int presses = 0; presses < 2 && open && open->isVisible(); ++presses) {
                    open->setActiveAction(action);
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(open, &enter);
                }
                // The entry counts as chosen when the Enter presses closed the menu. A menu that
                // is still open is closed here so that the handler's loop ends.
                chosen = !open || !open->isVisible();
                if (!chosen)
                    open->close();
                return;
            }
        // When no enabled entry carries the command, the menu is closed without a choice, so the
        // send below returns.
        menu->close();
    });
    look.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &event);
    // The timer is stopped again for the case where the handler returned before any menu was
    // found.
    look.stop();
    return chosen;
}

}  // namespace

// Returns null when the variable is unset, the file cannot be opened, or parse rejects a line. The
// report path may be empty, and then report writes nothing.
std::unique_ptr<ScriptedRun> ScriptedRun::fromEnvironment()
{
    const QString path = qEnvironmentVariable("VEZ_TEST_SCRIPT");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    std::unique_ptr<ScriptedRun> run(new ScriptedRun);
    run->m_reportPath = qEnvironmentVariable("VEZ_TEST_REPORT");
    if (!run->parse(file.readAll()))
        return nullptr;
    return run;
}

bool ScriptedRun::parse(const QByteArray& script)
{
    // This handler is registered before any answer is queued. A modal run that no queued answer
    // matches writes a FAIL line and leaves at once with kUnexpectedDialog through _Exit, which
    // skips destructors and exit handlers.
    modal::enableAnswers([this](const QString& message) {
        report(QStringLiteral("FAIL ") + message);
        std::_Exit(kUnexpectedDialog);
    });
    // Words are split on single spaces and empty parts are dropped, so a value taken from one word
    // cannot hold a space. throw, report and mark rejoin the remaining words with single spaces.
    for (const QByteArray& raw : script.split('\n')) {
        const QStringList w = QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        // For keywords that take a fixed number of words, a wrong count matches no branch and
        // falls to the final else, which fails the parse.
        if (w[0] == QLatin1String("command") && w.size() == 2) {
            m_steps.push_back({Step::Command, w[1].toInt(), QString()});
        } else if (w[0] == QLatin1String("key") && w.size() == 2) {
            m_steps.push_back({Step::Key, 0, w[1]});
        } else if (w[0] == QLatin1String("menu") && w.size() == 2) {
            m_steps.push_back({Step::Menu, w[1].toInt(), QString()});
        } else if (w[0] == QLatin1String("window") && w.size() >= 4) {
            // Options come in pairs after the template, in any order. "window 120 select 3 click
            // 7" gives template 120, row 3 and button 7. A word left without a partner is ignored.
            Step step{Step::Window, 0, QString()};
            step.templateId = w[1].toInt();
            for (int i = 2; i + 1 < w.size(); i += 2) {
                if (w[i] == QLatin1String("select")) {
                    step.row = w[i + 1].toInt();
                } else if (w[i] == QLatin1String("click")) {
                    step.id = w[i + 1].toInt();
                } else if (w[i] == QLatin1String("pick") && i + 2 < w.size()) {
                    // pick and item take two values, so ++i together with the loop's i += 2 moves
                    // past three words.
                    step.comboId = w[i + 1].toInt();
                    step.comboIndex = w[i + 2].toInt();
                    ++i;
                } else if (w[i] == QLatin1String("item") && i + 2 < w.size()) {
                    step.itemViewId = w[i + 1].toInt();
                    step.itemPath = w[i + 2];
                    ++i;
                }
            }
            m_steps.push_back(step);
        } else if (w[0] == QLatin1String("subwindow") && w.size() >= 3) {
            Step step{Step::SubWindow, 0, QString()};
            step.ops = w.mid(1);
            m_steps.push_back(step);
        } else if (w[0] == QLatin1String("throw")) {
            // The id tells runNext which exception to throw: 0 for a standard one, 1 for a
            // database one.
            m_steps.push_back({Step::Throw, 0, w.mid(1).join(QLatin1Char(' '))});
        } else if (w[0] == QLatin1String("throwdb")) {
            m_steps.push_back({Step::Throw, 1, w.mid(1).join(QLatin1Char(' '))});
        } else if (w[0] == QLatin1String("await") && w.size() == 2 && w[1] == QLatin1String("show")) {
            m_steps.push_back({Step::AwaitShow, 0, QString()});
        } else if (w[0] == QLatin1String("await") && w.size() == 3 && w[1] == QLatin1String("file")) {
            m_steps.push_back({Step::AwaitFile, 0, w[2]});
        } else if (w[0] == QLatin1String("busy") && w.size() == 2) {
            m_steps.push_back({Step::Busy, w[1].toInt(), QString()});
        } else if (w[0] == QLatin1String("report") && w.size() >= 2) {
            m_steps.push_back({Step::Report, 0, w.mid(1).join(QLatin1Char(' '))});
        } else if (w[0] == QLatin1String("mark")) {
            // mark writes its text while the script is parsed, not when the steps run, and adds no
            // step.
            std::fprintf(stderr, "%s\n", w.mid(1).join(QLatin1Char(' ')).toUtf8().constData());
            std::fflush(stderr);
        } else if (w[0] == QLatin1String("answer") && w.size() >= 4 && w[2] == QLatin1String("select")) {
            const QString path = w.mid(3).join(QLatin1Char(' '));
            // A select answer acts only on a file dialog; any other dialog it is given is left as
            // it is.
            modal::queueAnswer(modal::Answer::action(w[1], [path](QDialog& d) {
                if (auto* files = qobject_cast<QFileDialog*>(&d)) {
                    files->selectFile(path);
                    d.accept();
                }
            }));
        } else if (w[0] == QLatin1String("answer") && w.size() == 4 && w[2] == QLatin1String("wait")) {
            const int id = w[3].toInt();
            modal::queueAnswer(modal::Answer::action(w[1], [id](QDialog& d) {
                // The dialog may close or be deleted while events are processed, so a guarded
                // pointer is used. The loop ends when the dialog is gone or hidden, or when the
                // button is enabled, and the click happens only if the dialog is still shown.
                QPointer<QDialog> alive(&d);
                for (;;) {
                    auto* button = alive ? qobject_cast<QAbstractButton*>(findControl(*alive, id)) : nullptr;
                    if (!alive || !alive->isVisible() || (button && button->isEnabled()))
                        break;
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                    QThread::msleep(10);
                }
                if (alive && alive->isVisible())
                    clickControl(*alive, id);
            }));
        } else if (w[0] == QLatin1String("answer") && w.size() >= 4 && w[2] == QLatin1String("button")) {
            // Only the fourth word is used as the button id; any later words are ignored.
            modal::queueAnswer(modal::Answer::button(w[1], w[3].toInt()));
        } else if (w[0] == QLatin1String("answer") && w.size() >= 4) {
            // the dialog's steps in order: fill <id> <text>, click <id>, command <id>
            const bool awaitShow = w.size() >= 5 && w[2] == QLatin1String("await") && w[3] == QLatin1String("show");
            const bool awaitFile = w.size() >= 6 && w[2] == QLatin1String("await") && w[3] == QLatin1String("file");
            const QString awaitPath = awaitFile ? w[4] : QString();
            struct Op {
                QString kind;
                int id;
                QString text;
            };
            QList<Op> ops;
            // Ops start after the expect word and any await clause. "answer box fill 5 abc click
            // 1" gives fill c5 with abc, then click c1, and i ends at 7, the number of words.
            int i = awaitShow ? 4 : awaitFile ? 5 : 2;
            while (i + 1 < w.size()) {
                if ((w[i] == QLatin1String("fill") || w[i] == QLatin1String("item") || w[i] == QLatin1String("menu")) &&
                    i + 2 < w.size()) {
                    ops.append({w[i], w[i + 1].toInt(), w[i + 2]});
                    i += 3;
                } else if (w[i] == QLatin1String("click") || w[i] == QLatin1String("command")) {
                    ops.append({w[i], w[i + 1].toInt(), QString()});
                    i += 2;
                } else {
                    break;
                }
            }
            // An unknown op word or a partial op at the end leaves i short of the word count and
            // fails the whole parse, and so does a line with no ops.
            if (ops.isEmpty() || i != w.size()) {
                report(QStringLiteral("FAIL script line: ") + QString::fromUtf8(raw));
                return false;
            }
            // The ops and the await settings are copied into the answer. expect is kept only for
            // the message about an unknown command.
            modal::queueAnswer(modal::Answer::action(w[1], [this, awaitShow, awaitPath, ops, expect = w[1]](QDialog& d) {
                // The waits run inside the dialog's modal run, so the dialog stays shown until the
                // show request comes or the file appears.
                if (awaitShow)
                    waitForShow();
                if (!awaitPath.isEmpty())
                    waitForFile(awaitPath);
                for (const Op& op : ops) {
                    if (op.kind == QLatin1String("fill"))
                        fillControl(d, op.id, op.text);
                    else if (op.kind == QLatin1String("click"))
                        clickControl(d, op.id);
                    else if (op.kind == QLatin1String("item")) {
                        if (!selectItem(d, op.id, op.text))
                            report(QStringLiteral("FAIL no item %1 in %2").arg(op.text).arg(op.id));
                    } else if (op.kind == QLatin1String("menu")) {
                        if (!chooseFromContextMenu(d, op.id, op.text.toInt()))
                            report(QStringLiteral("FAIL no command %1 in the menu of %2").arg(op.text).arg(op.id));
                    } else if (!QMetaObject::invokeMethod(&d, "runCommand", Qt::DirectConnection, Q_ARG(int, op.id)))
                        report(QStringLiteral("FAIL no command %1 in dialog %2").arg(op.id).arg(expect));
                }
            }));
        } else {
            report(QStringLiteral("FAIL script line: ") + QString::fromUtf8(raw));
            return false;
        }
    }
    return true;
}

void ScriptedRun::begin()
{
    // Only marks the start in the report; parse has already queued the answers.
    report(QStringLiteral("begin"));
}

void ScriptedRun::report(const QString& line) const
{
    // With no report path every line is dropped. The file is opened in append mode for each line
    // and closed again, so every line is written before a later _Exit can end the run.
    if (m_reportPath.isEmpty())
        return;
    QFile file(m_reportPath);
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

void ScriptedRun::reportUnused() const
{
    // Answers that no dialog took are listed, one per line.
    for (const QString& unused : modal::takeUnusedAnswers())
        report(QStringLiteral("unused ") + unused);
}

void ScriptedRun::started(CMainFrame* frame)
{
    // The frame is held through a guarded pointer, so runNext stops taking steps once the frame is
    // destroyed.
    m_frame = frame;
    report(QStringLiteral("started maximized=%1 splash=%2")
               .arg(frame->isMaximized() ? 1 : 0)
               .arg(CSplashWnd::current() ? 1 : 0));
    // The first step runs from the event loop, after started has returned.
    QTimer::singleShot(0, this, &ScriptedRun::runNext);
}

void ScriptedRun::waitForShow()
{
    report(QStringLiteral("awaiting show"));
    QElapsedTimer clock;
    clock.start();
    // The wait gives up after ten seconds. showRequested, reached through the processed events,
    // ends it earlier by setting m_shown.
    while (!m_shown && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void ScriptedRun::waitForFile(const QString& path)
{
    report(QStringLiteral("awaiting file"));
    QElapsedTimer clock;
    clock.start();
    // The wait lasts a minute at most and sleeps 10 ms between rounds.
    while (!QFile::exists(path) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void ScriptedRun::showRequested()
{
    report(QStringLiteral("show"));
    m_shown = true;
    // Resumes a run that returned at an await show step.
    QTimer::singleShot(0, this, &ScriptedRun::runNext);
}

void ScriptedRun::runNext()
{
    // a command sent while a modal dialog waits would run inside its loop, and a person's input
    // waits while the windows answer during database work: wait for their end
    if (QApplication::activeModalWidget() || answering::running()) {
        // Both conditions are checked again every 20 ms until neither holds.
        QTimer::singleShot(20, this, &ScriptedRun::runNext);
        return;
    }
    // Only await, report and busy steps let the loop go on within this call. Every other step
    // returns after scheduling the next run.
    while (!m_steps.empty() && m_frame) {
        const Step step = m_steps.front();
        if (step.kind == Step::AwaitShow) {
            if (!m_shown)
                return;  // showRequested() goes on
            m_steps.pop_front();
            continue;
        }
        if (step.kind == Step::AwaitFile) {
            // The file is polled every 50 ms with no time limit, unlike in waitForFile.
            if (!QFile::exists(step.text)) {
                QTimer::singleShot(50, this, &ScriptedRun::runNext);
                return;
            }
            m_steps.pop_front();
            continue;
        }
        if (step.kind == Step::Window || step.kind == Step::SubWindow) {
            if (!(step.kind == Step::Window ? actOnWindow(step) : actOnSubWindow(step))) {
                // not there yet: look again a little later, for ten seconds at most
                if (++m_windowTries < 500) {
                    QTimer::singleShot(20, this, &ScriptedRun::runNext);
                    return;
                }
                // After the last try the step is reported as failed and dropped, and the script
                // goes on.
                report(QStringLiteral("FAIL no window %1").arg(step.templateId));
            }
            // The try count is shared by all window and sub-window steps and starts over for each
            // one.
            m_windowTries = 0;
            m_steps.pop_front();
            QTimer::singleShot(0, this, &ScriptedRun::runNext);
            return;
        }
        m_steps.pop_front();
        if (step.kind == Step::Report) {
            report(step.text);
            continue;
        }
        if (step.kind == Step::Busy) {
            // Blocks the user-interface thread outright, without processing any events.
            QThread::msleep(static_cast<unsigned long>(step.id));
            continue;
        }
        if (step.kind == Step::Throw) {
            const std::string text = step.text.toStdString();
            if (step.id == 1) {
                // a database failure that a window let through; the loop goes on after it
                QTimer::singleShot(0, this, [text] { throw mysqlpp::BadQuery(text.c_str()); });
                QTimer::singleShot(0, this, &ScriptedRun::runNext);
            } else {
                // No next run is queued after a standard exception, so this path starts no later
                // step.
                QTimer::singleShot(0, this, [text] { throw std::runtime_error(text); });
            }
            return;
        }
        if (step.kind == Step::Key)
            typeKeys(step.text);
        else if (step.kind == Step::Menu)
            chooseFromMenuBar(step.id);
        else
            postCommand(m_frame, step.id);
        // the next step after this command has run
        QTimer::singleShot(0, this, &ScriptedRun::runNext);
        return;
    }
}

void ScriptedRun::typeKeys(const QString& sequence)
{
    // PortableText parses names such as "Ctrl+S". Text that Qt cannot parse gives an empty
    // sequence and a FAIL line.
    const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    QWindow* window = m_frame ? m_frame->windowHandle() : nullptr;
    if (keys.isEmpty() || !window) {
        report(QStringLiteral("FAIL key ") + sequence);
        return;
    }
    // keys go to the active window: a dialog that had it may have gone a moment ago
    m_frame->activateWindow();
    QElapsedTimer clock;
    clock.start();
    // Activation gets up to two seconds to arrive; the keys are sent even if it has not.
    while (!m_frame->isActiveWindow() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination k = keys[i];
        // Press and release go through the window system's entry, so shortcuts and the focused
        // widget see typed keys. "Ctrl+K, Ctrl+C" sends each of its two combinations in turn.
        qt_handleKeyEvent(window, QEvent::KeyPress, k.key(), k.keyboardModifiers());
        qt_handleKeyEvent(window, QEvent::KeyRelease, k.key(), k.keyboardModifiers());
    }
    report(QStringLiteral("key ") + sequence);
}

void ScriptedRun::chooseFromMenuBar(int command)
{
    // a person's first click only takes the splash away; the menu opens with the next one
    if (m_frame && CSplashWnd::current()) {
        // A left press near the frame's top-left corner.
        const QPointF at(10, 10);
        QMouseEvent click(QEvent::MouseButtonPress, at, m_frame->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(m_frame, &click);
    }
    QMenuBar* bar = m_frame ? m_frame->menuBar() : nullptr;
    // The popup is the menu that directly holds the entry, which may be a submenu.
    const auto [popup, entry] = bar ? menuHolding(bar->actions(), command) : std::pair<QMenu*, QAction*>();
    if (!popup) {
        // The failure line also names the active window's class and the focus window's object
        // name, to show where input was going.
        report(QStringLiteral("FAIL no menu entry %1 active %2 focus %3").arg(command).arg(QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none").arg(QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName() : "nofocus"));
        return;
    }
    // opened as a click opens it: the menu brings its entries' states up to date
    popup->popup(bar->mapToGlobal(bar->actionGeometry(popup->menuAction()).bottomLeft()));
    // The check comes after opening, because opening refreshes the states. A failed check hides
    // the menu again.
    if (!entry->isEnabled() || !entry->isVisible()) {
        popup->hide();
        report(QStringLiteral("FAIL menu entry %1 is disabled").arg(command));
        return;
    }
    // Enter on the active entry triggers it as a keyboard choice would.
    popup->setActiveAction(entry);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(popup, &press);
    report(QStringLiteral("menu %1").arg(command));
}

bool ScriptedRun::actOnWindow(const Step& step)
{
    // The first visible dialog of the template among the top-level widgets is used; other dialogs
    // of the same template are left alone.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<CDialogBase*>(top);
        if (!dialog || dialog->templateId() != step.templateId || !dialog->isVisible())
            continue;
        if (auto* combo = step.comboId ? qobject_cast<QComboBox*>(findControl(*dialog, step.comboId)) : nullptr) {
            combo->setCurrentIndex(step.comboIndex);
            // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so
            // it is emitted here and the dialog reacts as it does to a person's pick.
            emit combo->activated(step.comboIndex);
        }
        if (step.row >= 0)
            if (auto* list = dialog->findChild<CListCtrl*>())
                list->selectOnly({step.row});
        // A missing item is reported, yet the click still happens and the step counts as done.
        if (step.itemViewId && !selectItem(*dialog, step.itemViewId, step.itemPath))
            report(QStringLiteral("FAIL no item %1 in %2").arg(step.itemPath).arg(step.itemViewId));
        report(QStringLiteral("window %1 click %2").arg(step.templateId).arg(step.id));
        clickControl(*dialog, step.id);
        return true;
    }
    return false;
}

bool ScriptedRun::actOnSubWindow(const Step& step)
{
    CMFrameClient* client = m_frame ? m_frame->client() : nullptr;
    if (!client || client->subWindowList().isEmpty())
        return false;
    // the active window, else the last one that was (an offscreen area may have none active)
    QMdiSubWindow* window = client->activeSubWindow() ? client->activeSubWindow() : client->currentSubWindow();
    // With neither, the newest window in the list is used; the list is known to be non-empty at
    // this point.
    if (!window)
        window = client->subWindowList().last();
    const QStringList& w = step.ops;
    // Each op's control is looked up by the number in its second word before its kind is read.
    // "fill 4 abc click 9" types abc into c4 and then clicks c9.
    for (int i = 0; i + 1 < w.size();) {
        QWidget* control = findControl(*window, w[i + 1].toInt());
        if (w[i] == QLatin1String("fill") && i + 2 < w.size()) {
            // typed, as the user would: the form hears an edit
            if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                edit->selectAll();
                edit->insert(w[i + 2]);
            }
            i += 3;
        } else if (w[i] == QLatin1String("click")) {
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                button->click();
            i += 2;
        } else if (w[i] == QLatin1String("key") && i + 2 < w.size()) {
            static const QHash<QString, int> keys = {{QStringLiteral("down"), Qt::Key_Down},
                                                     {QStringLiteral("up"), Qt::Key_Up},
                                                     {QStringLiteral("space"), Qt::Key_Space},
                                                     {QStringLiteral("return"), Qt::Key_Return}};
            // An unknown key name maps to 0 and nothing is sent, though its three words are still
            // consumed.
            const int key = keys.value(w[i + 2], 0);
            if (control && key) {
                control->setFocus();
                // The space press carries its text, so handlers that read the event's text see a
                // typed space.
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
                QCoreApplication::sendEvent(control, &press);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                QCoreApplication::sendEvent(control, &release);
            }
            i += 3;
        } else {
            // An unknown or incomplete op stops the remaining ops, yet the step is still reported
            // and counted as done.
            report(QStringLiteral("FAIL subwindow step: ") + w.join(QLatin1Char(' ')));
            break;
        }
    }
    report(QStringLiteral("subwindow ") + w.join(QLatin1Char(' ')));
    return true;
}

void ScriptedRun::ended(int code)
{
    // Unused answers are listed before the end line.
    reportUnused();
    report(QStringLiteral("ended %1").arg(code));
}

void ScriptedRun::finished(int code)
{
    reportUnused();
    report(QStringLiteral("finished %1").arg(code));
}

void ScriptedRun::closed(bool stillConnected)
{
    // Writes 1 when the connection was still up at closing.
    report(QStringLiteral("closed connected=%1").arg(stillConnected ? 1 : 0));
}
