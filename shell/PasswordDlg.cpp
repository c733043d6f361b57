#include "shell/PasswordDlg.h"

#include "data/ResultCode.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/VEZAdmin.h"

#include <QLineEdit>

#include <sodium.h>

namespace {

constexpr int kTemplate = 212;
constexpr int kPasswordField = 1003;
constexpr int kTextWrongPassword = 332;

// The typed text in Windows-1251; false when it holds a character 1251 lacks (it would turn
// into "?" and could match another password).
bool toPasswordBytes(const QString& text, std::string& bytes)
{
    bytes = fromQString(text);
    return toQString(bytes) == text;
}

}  // namespace

CPasswordDlg::CPasswordDlg(QWidget* parent) : CDialogBase(kTemplate, parent) {}

CPasswordDlg::~CPasswordDlg() = default;

bool CPasswordDlg::OnInitDialog()
{
    if (auto* field = control<QLineEdit>(kPasswordField))
        field->setEchoMode(QLineEdit::Password);
    return true;
}

void CPasswordDlg::OnOK()
{
    auto* field = control<QLineEdit>(kPasswordField);
    std::string bytes;
    int rc = RC_BAD_ARG;
    if (field && toPasswordBytes(field->text(), bytes))
        rc = VEZAdmin::getInstance().checkAdminPassword(bytes);
    if (!bytes.empty())
        sodium_memzero(&bytes[0], bytes.size());
    if (field)
        field->clear();
    if (rc != RC_OK) {
        langMessageBox(kTextWrongPassword, MB_OK | MB_ICONINFORMATION);
        return;
    }
    done(IDOK);
}
