#include "bank/ObjectDlg.h"

#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

namespace {
constexpr int kTemplate = 7100;
constexpr int kEditor = 1000;
}  // namespace

CObjectDlg::CObjectDlg(QWidget* parent) : CDialogBase(kTemplate, parent)
{
    initDialog();
}

CObjectDlg::~CObjectDlg() = default;

bool CObjectDlg::OnInitDialog()
{
    if (QTextEdit* e = editor())
        e->setAcceptRichText(true);
    return true;
}

QTextEdit* CObjectDlg::editor() const
{
    return control<QTextEdit>(kEditor);
}

void CObjectDlg::setHtml(const QString& html, bool readOnly)
{
    if (QTextEdit* e = editor()) {
        e->setHtml(html);
        e->setReadOnly(readOnly);
    }
}

void CObjectDlg::setPicture(const QImage& picture)
{
    if (QTextEdit* e = editor()) {
        e->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("vez:picture")), picture);
        e->setHtml(QStringLiteral("<img src=\"vez:picture\">"));
        e->setReadOnly(true);
    }
}

QString CObjectDlg::html() const
{
    QTextEdit* e = editor();
    return e ? e->toHtml() : QString();
}
