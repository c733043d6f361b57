#pragma once

// The rich-text editor of question items (template 7100): one rich-text field (1000) with OK and
// Cancel. Read-only it only shows a text or a picture; OK and Cancel then both just close.

#include "shell/DialogBase.h"

#include <QImage>
#include <QString>

class QTextEdit;

class CObjectDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CObjectDlg(QWidget* parent = nullptr);
    ~CObjectDlg() override;

    QTextEdit* editor() const;
    void setHtml(const QString& html, bool readOnly);
    void setPicture(const QImage& picture);
    QString html() const;

protected:
    bool OnInitDialog() override;
};
