#include "shell/HelpKeys.h"

#include "platform/core/Globals.h"
#include "platform/qt/ModalSeam.h"
#include "shell/DialogBase.h"
#include "shell/HelpWindow.h"
#include "shell/PaneRegistry.h"
#include "shell/StudyBook.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QVariant>

#include <map>
#include <string>

namespace {

const char kStartPage[] = "nachstr.html";

// The page of each layout, by template number.
QString topicOfTemplate(int id)
{
    static const std::map<int, const char*> pages = {
        {100, "nachstr.html"},
        {212, "vhod.html"},
        {157, "razdely.html"},      {141, "razdely.html"},      {155, "razdely.html"},
        {250, "razdely.html"},      {227, "razdely.html"},      {389, "razdely.html"},
        {396, "razdely.html"},      {7100, "razdely.html"},     {242, "razdely.html"},
        {243, "razdely.html"},      {134, "book3.htm"},
        {107, "spec.html"},         {149, "spec.html"},         {150, "spec.html"},
        {131, "bilety.html"},       {240, "bilety.html"},       {601, "bilety.html"},
        {165, "uchaschiesya.html"}, {169, "uchaschiesya.html"}, {383, "uchaschiesya.html"},
        {385, "uchaschiesya.html"}, {386, "uchaschiesya.html"},
        {130, "rezhimy.html"},      {168, "rezhimy.html"},      {166, "rezhimy.html"},
        {213, "rezhimy.html"},      {592, "rezhimy.html"},      {600, "rezhimy.html"},
        {201, "rezultaty.html"},    {238, "rezultaty.html"},    {207, "rezultaty.html"},
        {215, "rezultaty.html"},    {217, "rezultaty.html"},    {228, "rezultaty.html"},
        {394, "rezultaty.html"},    {559, "rezultaty.html"},
        {581, "pechat.html"},       {589, "baza.html"},
        {108, "nastroiki.html"},    {233, "nastroiki.html"},    {234, "nastroiki.html"},
        {379, "nastroiki.html"},    {391, "nastroiki.html"},    {602, "nastroiki.html"},
        {377, "nastroiki.html"},    {390, "nastroiki.html"},
    };
    const auto it = pages.find(id);
    return it != pages.end() ? QString::fromLatin1(it->second) : QString();
}

// The page of what the main window shows: the kind of window in front of it.
QString topicOfMode(int mode)
{
    switch (mode) {
    case CPaneRegistry::kQuestionViewer: return QStringLiteral("rezultaty.html");
    case CPaneRegistry::kQuestionEditing: return QStringLiteral("razdely.html");
    case CPaneRegistry::kTickets: return QStringLiteral("bilety.html");
    case CPaneRegistry::kStudentSession: return QStringLiteral("rezhimy.html");
    case CPaneRegistry::kStudentsDatabase: return QStringLiteral("uchaschiesya.html");
    default: return QString::fromLatin1(kStartPage);
    }
}

// The window's own page; empty when it tells nothing of its own (a box, a file dialog).
QString ownTopic(QWidget* window)
{
    if (auto* dialog = qobject_cast<CDialogBase*>(window))
        return topicOfTemplate(dialog->templateId());
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        const QString key = modal::identityKey(*dialog);
        bool numeric = false;
        const int id = key.toInt(&numeric);
        if (numeric)
            return topicOfTemplate(id);
        if (key == QLatin1String("sheet"))
            return QStringLiteral("nastroiki.html");
        if (key == QLatin1String("print") || key == QLatin1String("preview"))
            return QStringLiteral("pechat.html");
        if (key == QLatin1String("class"))
            return QStringLiteral("razdely.html");
        return QString();
    }
    // a window of its own beside the main window names its page; the main window's follows what it shows
    if (const QVariant named = window->property(kHelpTopicProperty); named.isValid())
        return named.toString();
    if (qobject_cast<QMainWindow*>(window))
        return topicOfMode(paneRegistry().currentMode());
    return QString();
}

class HelpKey : public QObject {
public:
    HelpKey() : QObject(qApp) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        QWidget* window = widget->window();
        if (qobject_cast<CHelpWindow*>(window) || window->windowType() == Qt::Popup)
            return false;
        // the window keeps the keyboard: the reader goes on typing into it, the help beside it
        showProgramHelp(helpTopicOf(window), false);
        return true;
    }
};

}  // namespace

void installHelpKey()
{
    static HelpKey* key = nullptr;
    if (key || !qApp)
        return;
    key = new HelpKey;
    qApp->installEventFilter(key);
    // the order of the modal windows is known from the start: a box's page is the one under it
    CHelpWindow::modalWindows();
}

QString helpTopicOf(QWidget* window)
{
    if (!window)
        return QString::fromLatin1(kStartPage);
    QString topic = ownTopic(window);
    const QList<QWidget*> modals = CHelpWindow::modalWindows();
    for (qsizetype i = modals.indexOf(window) - 1; topic.isEmpty() && i >= 0; --i)
        topic = ownTopic(modals[i]);
    for (QWidget* up = window->parentWidget(); topic.isEmpty() && up; up = up->parentWidget())
        topic = ownTopic(up->window());
    return topic.isEmpty() ? topicOfMode(paneRegistry().currentMode()) : topic;
}

void showProgramHelp(const QString& topic, bool activate)
{
    const std::filesystem::path file = programHelpFile();
    // the question windows' help command opens the same file from now on
    appGlobals().helpFile = file.string();
    CStudyBook(file).showTopic(0, 0, topic.toStdString(), activate);
}
