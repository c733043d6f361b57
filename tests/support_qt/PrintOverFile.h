#pragma once

// A print into a file that exists already: the earlier file written first, the print's Cancel
// clicked once its document is under way (its status window counts the second page), and the
// folder read afterwards with its hidden files.

#include "platform/qt/MessageBoxIds.h"
#include "shell/PrintStatus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTimer>

namespace vez::test {

inline void writeBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The file's bytes; "<none>" when it cannot be read.
inline QByteArray readBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Every file in folder, hidden ones too.
inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// While it lives, clicks Cancel of the shown print status window as soon as it counts page 2.
class CancelAtPageTwo {
public:
    CancelAtPageTwo()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(1);
    }
    bool clicked() const { return m_clicked; }

private:
    void poll()
    {
        if (m_clicked)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* status = qobject_cast<CPrintStatus*>(w); status && status->isVisible())
                if (auto* bar = status->findChild<QProgressBar*>(); bar && bar->value() >= 2)
                    if (auto* cancel = status->control<QAbstractButton>(IDCANCEL)) {
                        cancel->click();
                        m_clicked = true;
                        return;
                    }
    }

    QTimer m_poll;
    bool m_clicked = false;
};

}  // namespace vez::test
