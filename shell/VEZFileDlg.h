#pragma once

// The program's file dialog (Qt's own, so tests can answer it through the modal seam): open or
// save, a default extension, an initial name, options and a filter in the form
// "Description (*.ext)|*.ext||". Its title, filters and proposed name are the caller's texts of
// the interface's language; the dialog's own controls are Qt's.

#include <QFileDialog>
#include <QString>

// Options, with the values the system has always used.
enum : unsigned {
    OFN_OVERWRITEPROMPT = 0x00000002,
    OFN_NONETWORKBUTTON = 0x00020000,
    OFN_PATHMUSTEXIST = 0x00000800,
    OFN_FILEMUSTEXIST = 0x00001000,
};

class CVEZFileDlg : public QFileDialog {
    Q_OBJECT
public:
    CVEZFileDlg(bool open, const QString& defaultExtension, const QString& fileName, unsigned flags,
                const QString& filter, QWidget* parent = nullptr);

    // The title, a text of the language library (the dialog starts with the library's "open" or
    // "save" title).
    void setTitle(int textId);

    // IDOK with a chosen path, IDCANCEL otherwise.
    int DoModal();
    // The chosen file's full path; empty before OK.
    QString GetPathName() const;

    // "A (*.a)|*.a|B (*.b)|*.b||" -> the descriptions, one per filter.
    static QStringList filterList(const QString& filter);
};
