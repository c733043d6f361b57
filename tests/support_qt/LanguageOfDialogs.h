#pragma once

// What a message box or a file dialog shows of the program's own (its title, its buttons, a file
// dialog's filters and the file name it proposes in its name box) that is not a text of the interface language's
// library: a caption built into the code, another language's word, a blank title. Qt's own
// controls of the file dialog are Qt's, and a box's message carries data: neither is looked at.

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace languagecheck {

// The texts of a library's source ("rus", "lat", "eng"), the mnemonics' "&" taken out.
inline const QStringList& libraryTexts(const QString& language)
{
    static QHash<QString, QStringList> cache;
    auto it = cache.find(language);
    if (it != cache.end())
        return *it;
    QStringList texts;
    QFile file(QStringLiteral(VEZ_SOURCE_DIR "/resources/texts/%1.txt").arg(language));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QStringLiteral(" = "));
            if (eq > 0 && !line.startsWith(QLatin1Char('#')))
                texts << line.mid(eq + 3).remove(QLatin1Char('&'));
        }
    }
    return *cache.insert(language, texts);
}

inline bool isLibraryText(const QString& text, const QString& language)
{
    return libraryTexts(language).contains(QString(text).remove(QLatin1Char('&')));
}

// Within a text as it stands, or as a piece between its "|" filled in where it takes values
// ("Pictures (%1%)" holds "Pictures (*.png *.bmp)").
inline bool withinLibraryText(const QString& part, const QString& language)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d+%"));
    for (const QString& t : libraryTexts(language)) {
        if (t.contains(part))
            return true;
        if (!t.contains(placeholder))
            continue;
        for (const QString& piece : t.split(QLatin1Char('|'))) {
            QString pattern;
            qsizetype at = 0;
            for (QRegularExpressionMatchIterator it = placeholder.globalMatch(piece); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                pattern += QRegularExpression::escape(piece.mid(at, m.capturedStart() - at)) + QStringLiteral(".+");
                at = m.capturedEnd();
            }
            pattern += QRegularExpression::escape(piece.mid(at));
            if (pattern != QRegularExpression::escape(piece) &&
                QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(part).hasMatch())
                return true;
        }
    }
    return false;
}

// The shown texts of dialog outside language's library, each with what it is.
inline QStringList textsOutsideLanguage(const QDialog& dialog, const QString& language)
{
    QStringList outside;
    const QString title = dialog.windowTitle().trimmed();
    if (auto* files = qobject_cast<const QFileDialog*>(&dialog)) {
        if (title.isEmpty() || !isLibraryText(title, language))
            outside << QStringLiteral("title \"%1\"").arg(dialog.windowTitle());
        for (const QString& filter : files->nameFilters())
            if (!withinLibraryText(filter, language))
                outside << QStringLiteral("filter \"%1\"").arg(filter);
        // the name in the dialog's name box (with none, the folder shown is no proposal)
        const auto* nameBox = files->findChild<const QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString proposed =
            QFileInfo(nameBox ? nameBox->text().trimmed() : files->selectedFiles().value(0)).fileName();
        if (!proposed.isEmpty() && !isLibraryText(proposed, language))
            outside << QStringLiteral("file name \"%1\"").arg(proposed);
        return outside;
    }
    if (title.isEmpty() || (title != QLatin1String("VEZ") && !isLibraryText(title, language)))
        outside << QStringLiteral("title \"%1\"").arg(dialog.windowTitle());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (!button->text().isEmpty() && !isLibraryText(button->text(), language))
            outside << QStringLiteral("button \"%1\"").arg(button->text());
    return outside;
}

}  // namespace languagecheck
