#include "platform/qt/PrintFileTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace {

// A name beside file that nothing uses, hidden, with file's suffix: the printer keeps its format.
QString partBeside(const QFileInfo& file)
{
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    const QString number = QString::number(QRandomGenerator::global()->generate(), 36);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QLatin1Char('~') + number + suffix;
}

std::filesystem::path fsPath(const QString& name)
{
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

}  // namespace

CPrintFileTarget::CPrintFileTarget(QPrinter& printer) : m_printer(printer), m_file(printer.outputFileName())
{
    if (m_file.isEmpty())
        return;
    // a link is followed: the file it names is the one replaced, the link stays
    const QFileInfo named(m_file);
    m_replaced = named.isSymLink() && named.exists() ? named.canonicalFilePath() : m_file;
    const QFileInfo chosen(m_replaced);
    // a file the user may not write is not replaced from beside it: the print fails on it as before
    if (chosen.exists() && (!chosen.isFile() || !chosen.isWritable()))
        return;
    for (int attempt = 0; attempt < 8 && m_part.isEmpty(); ++attempt) {
        const QString name = partBeside(chosen);
        QFile made(name);
        // made here, so that no other file of that name is overwritten
        if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            m_part = name;
        else if (!QFileInfo(chosen.absolutePath()).isWritable())
            break;
    }
    if (!m_part.isEmpty())
        m_printer.setOutputFileName(m_part);
}

CPrintFileTarget::~CPrintFileTarget()
{
    // a kept document has given the printer back already: it may be gone by now
    if (m_part.isEmpty())
        return;
    QFile::remove(m_part);
    restorePrinter();
}

bool CPrintFileTarget::keep()
{
    if (m_part.isEmpty())
        return true;  // written in place, or on paper
    if (QFileInfo::exists(m_replaced))
        QFile::setPermissions(m_part, QFile::permissions(m_replaced));
    std::error_code ec;
    // one step: the chosen file is either the earlier one or the whole new one
    std::filesystem::rename(fsPath(m_part), fsPath(m_replaced), ec);
    if (ec)
        return false;  // the part goes with this object
    m_part.clear();
    restorePrinter();
    return true;
}

void CPrintFileTarget::restorePrinter()
{
    if (m_printer.printerState() != QPrinter::Active && m_printer.outputFileName() != m_file)
        m_printer.setOutputFileName(m_file);
}
