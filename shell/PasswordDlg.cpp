#include "shell/PasswordDlg.h"

#include "data/ResultCode.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"
#include "shell/VEZAdmin.h"

#include <QLineEdit>

#include <sodium.h>

namespace {

constexpr int kTemplate = 212;
constexpr int kPasswordField = 1003;
constexpr int kTextWrongPassword = 332;
constexpr int kTextPasswordNotChecked = 1401;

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
    if (rc == RC_DB_ERROR && serverGivenUp()) {
        // the program is closing: nothing more to ask
        done(IDCANCEL);
        return;
    }
    if (rc == RC_DB_ERROR) {
        // the stored password could not be read: the connection check has had its say, and
        // the text must not suggest a mistyped password
        langMessageBox(kTextPasswordNotChecked, MB_OK | MB_ICONERROR);
        return;
    }
    if (rc != RC_OK) {
        langMessageBox(kTextWrongPassword, MB_OK | MB_ICONINFORMATION);
        return;
    }
    done(IDOK);
}
