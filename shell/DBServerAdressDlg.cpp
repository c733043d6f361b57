/*
 * Provides the four-field IPv4 address control, the dotted-address parse and format helpers, and
 * the server-address dialog that uses them. onTest writes the typed address into the connection
 * settings. It connects on a detached worker while a nested event loop keeps the window painting
 * with its buttons disabled, and on success hands the worker's link to the global connection.
 * Confirm is enabled only while the status is Connected and the control still shows the last good
 * test's text. onConfirm stores the address and ends with IDOK, while OnCancel restores the server
 * the dialog opened with before it ends.
 */
#include "shell/DBServerAdressDlg.h"

#include "platform/core/CrashHandler.h"
#include "platform/core/Globals.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/WaitCursor.h"
#include "shell/LangLibrary.h"
#include "shell/VEZAdmin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <QEventLoop>
#include <QPointer>

#include <mysql++.h>

#include <charconv>
#include <memory>
#include <thread>

namespace {

constexpr int kTemplate = 390;
constexpr int kAddressControl = 1259;
constexpr int kTestButton = 1261;
constexpr int kStatusText = 1262;
constexpr int kConfirmButton = 1015;

constexpr int kTextNotConnected = 555;
constexpr int kTextConnected = 556;
constexpr int kTextTesting = 557;

// The layout names the address control by class; it must be known before the layout loads.
int templateWithControls()
{
    // This runs from the constructor's base initializer, so the class is known before CDialogBase
    // loads the layout. The check skips a second registration when another dialog is built.
    if (!isControlClassRegistered(QStringLiteral("CIPAddressCtrl")))
        registerControlClass(QStringLiteral("CIPAddressCtrl"), [](QWidget* parent) { return new CIPAddressCtrl(parent); });
    return kTemplate;
}

// A test connection made on a worker thread while the dialog's own loop runs on: a server that
// does not answer keeps the worker busy up to the connect time-out, never the window.
struct TestConnection {
    CDbConnection link;
    bool connected = false;
    std::string error;
    bool done = false;           // user-interface thread only
    QEventLoop* loop = nullptr;  // user-interface thread only
};

std::shared_ptr<TestConnection> connectOnWorker(const CDBServerRec& params)
{
    // The shared pointer keeps the result alive for the detached worker after this function has
    // returned.
    auto test = std::make_shared<TestConnection>();
    std::thread(withAltStack([test, params] {
        // The client library needs its per-thread setup and teardown around any use on a new
        // thread.
        mysqlpp::Connection::thread_start();
        try {
            test->connected = test->link.connect(params.database.c_str(), params.server.c_str(), params.user.c_str(),
                                                 params.password.c_str(), static_cast<unsigned>(params.port));
        } catch (const mysqlpp::Exception& e) {
            // Only an exception fills error. A plain false return leaves it empty, and onTest
            // handles the two cases differently.
            test->error = e.what();
        }
        mysqlpp::Connection::thread_end();
        // done and loop are only touched on the user-interface thread, through this queued call.
        QMetaObject::invokeMethod(
            qApp,
            [test] {
                test->done = true;
                if (test->loop)
                    test->loop->quit();
            },
            Qt::QueuedConnection);
    })).detach();
    QEventLoop loop;
    // The queued report can only run once this thread processes events inside exec, so it finds
    // the pointer set and its quit ends the loop.
    test->loop = &loop;
    if (!test->done)
        loop.exec();
    // The pointer is cleared before the loop object dies. If exec ended some other way, done stays
    // false and the caller sees it.
    test->loop = nullptr;
    return test;
}

}  // namespace

// ---- address texts ----

std::optional<std::uint32_t> parseDottedAddress(const std::string& text)
{
    std::uint32_t address = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.')
                return std::nullopt;
            ++p;
        }
        const char* start = p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        // Each part must have one to three digits, so from_chars cannot overflow. Signs, spaces
        // and empty parts are refused, and a leading zero is accepted ("010" reads 10).
        if (p == start || p - start > 3)
            return std::nullopt;
        unsigned part = 0;
        std::from_chars(start, p, part);
        if (part > 255)
            return std::nullopt;
        address = (address << 8) | part;
    }
    if (p != end)
        return std::nullopt;
    return address;
}

std::string formatDottedAddress(std::uint32_t address)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24)
            text += '.';
        text += std::to_string((address >> shift) & 0xFFu);
    }
    return text;
}

// ---- the address control ----

CIPAddressCtrl::CIPAddressCtrl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The pattern accepts an empty field or 0-255 without leading zeros, so typing "256" or "01"
    // is refused.
    const QRegularExpression octet(QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?"));
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("field%1").arg(i));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setValidator(new QRegularExpressionValidator(octet, field));
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
        // textEdited fires only on user edits, so setAddress does not emit addressEdited.
        connect(field, &QLineEdit::textEdited, this, [this] { emit addressEdited(); });
        m_fields[i] = field;
        layout->addWidget(field);
    }
    layout->addStretch(1);
}

bool CIPAddressCtrl::isBlank() const
{
    for (const QLineEdit* f : m_fields)
        if (!f->text().isEmpty())
            return false;
    return true;
}

std::uint32_t CIPAddressCtrl::address() const
{
    std::uint32_t address = 0;
    for (const QLineEdit* f : m_fields) {
        const unsigned part = f->text().toUInt();  // empty reads 0
        // Values over 255 are clamped, which covers text set through field() that skipped the
        // validator. Fields "192","168","","5" read 192.168.0.5.
        address = (address << 8) | (part > 255 ? 255u : part);
    }
    return address;
}

void CIPAddressCtrl::setAddress(std::uint32_t address)
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFFu));
}

void CIPAddressCtrl::clearAddress()
{
    for (QLineEdit* f : m_fields)
        f->clear();
}

std::string CIPAddressCtrl::text() const
{
    return formatDottedAddress(address());
}

// ---- the dialog ----

CDBServerAdressDlg::CDBServerAdressDlg(QWidget* parent, bool askBeforeClosing)
    : CDialogBase(templateWithControls(), parent), m_askBeforeClosing(askBeforeClosing)
{
    // This may be null when the layout lacks the control, so every later use checks it.
    m_address = control<CIPAddressCtrl>(kAddressControl);
    if (auto* test = control<QAbstractButton>(kTestButton))
        connect(test, &QAbstractButton::clicked, this, [this] { onTest(); });
    if (auto* confirm = control<QAbstractButton>(kConfirmButton))
        connect(confirm, &QAbstractButton::clicked, this, [this] { onConfirm(); });
    if (m_address)
        connect(m_address, &CIPAddressCtrl::addressEdited, this, [this] { refreshConfirm(); });
}

CDBServerAdressDlg::~CDBServerAdressDlg() = default;

bool CDBServerAdressDlg::OnInitDialog()
{
    if (m_address)
        m_address->setAddress(parseDottedAddress(appGlobals().dbServerAddress).value_or(0xFFFFFFFFu));
    m_status = dbConnection().ping() ? Connected : NotConnected;
    refreshStatus();
    if (auto* confirm = control(kConfirmButton))
        confirm->setEnabled(false);
    // OnCancel later goes back to this server, or to the stored one saved below.
    m_openedServer = CDbSettings::getInstance().server;
    getDbSettings(m_saved);
    return true;
}

void CDBServerAdressDlg::refreshStatus()
{
    int textId = kTextNotConnected;
    if (m_status == Connected)
        textId = kTextConnected;
    else if (m_status == Testing)
        textId = kTextTesting;
    if (auto* label = control<QLabel>(kStatusText))
        label->setText(loadLangString(textId));
    refreshConfirm();
    repaint();
}

void CDBServerAdressDlg::refreshConfirm()
{
    auto* confirm = control(kConfirmButton);
    // While testing, the button is left as disableControlsForTest set it.
    if (!confirm || m_status == Testing)
        return;
    // only the address that was tested can be confirmed
    confirm->setEnabled(m_status == Connected && m_address && !m_tested.empty() && m_address->text() == m_tested);
}

void CDBServerAdressDlg::onTest()
{
    // m_testing refuses a second test started from inside the nested loop.
    if (m_testing || !m_address || m_address->isBlank())
        return;
    WaitCursor wait;
    m_status = Testing;
    refreshStatus();
    const std::string server = m_address->text();
    // The settings now name this address whatever the outcome.
    setDbServer(server);
    CDbSettings& settings = CDbSettings::getInstance();
    const CDBServerRec params{settings.database, settings.password, settings.user, server, settings.port};

    // the status text shows and the window paints while the worker connects; nothing else can
    // be pressed meanwhile
    m_testing = true;
    // Only controls enabled now are returned, so ones that were already disabled stay so
    // afterwards.
    const QList<QWidget*> disabled = disableControlsForTest();
    const std::shared_ptr<TestConnection> test = connectOnWorker(params);
    for (QWidget* w : disabled)
        w->setEnabled(true);
    m_testing = false;
    if (!test->done)
        return;  // the program is ending under the test

    if (test->connected) {
        dbConnection().adopt(test->link);
        settings.valid = true;
        m_status = dbConnection().ping() ? Connected : NotConnected;
        // m_tested is set only when the adopted link answers a ping, so Confirm follows a working
        // connection.
        m_tested = m_status == Connected ? server : std::string();
        refreshStatus();
        auto* testButton = control<QPushButton>(kTestButton);
        auto* confirm = control<QPushButton>(kConfirmButton);
        // Confirm becomes the default button, so Enter confirms the tested address.
        if (testButton) {
            testButton->setDefault(false);
            testButton->setAutoDefault(false);
        }
        if (confirm) {
            confirm->setAutoDefault(true);
            confirm->setDefault(true);
            confirm->setFocus();
        }
        repaint();
    } else {
        // as a failed connect of the global link: the old link is gone too
        dbConnection().close();
        // An exception's text goes to the log and leaves the valid mark as it was. A plain refusal
        // clears the mark.
        if (!test->error.empty())
            logErrorText(test->error);
        else
            settings.valid = false;
        m_status = NotConnected;
        m_tested.clear();
        refreshStatus();
    }
}

QList<QWidget*> CDBServerAdressDlg::disableControlsForTest()
{
    QList<QWidget*> disabled;
    QList<QWidget*> candidates;
    // These are all of the dialog's buttons, including any close button. Esc and the close box
    // still reach OnCancel, which refuses while m_testing is set.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        candidates << b;
    if (m_address)
        candidates << m_address;
    for (QWidget* w : candidates) {
        if (w->isEnabled()) {
            w->setEnabled(false);
            disabled << w;
        }
    }
    return disabled;
}

void CDBServerAdressDlg::onConfirm()
{
    if (!m_address)
        return;
    const std::string server = m_address->text();
    VEZAdmin& admin = VEZAdmin::getInstance();
    // Switching to a different server than the saved one logs out a signed-in instructor first.
    if (server != m_saved.server && admin.isInstructorLoggedIn())
        admin.logoutInstructor();
    setDbServer(server);
    storeDbServer();
    done(IDOK);
}

void CDBServerAdressDlg::OnCancel()
{
    if (m_testing)
        return;  // Esc or the close box while the worker connects
    // Back to the server the dialog started with. A live connection to it is left alone: a new
    // one would drop what the old one holds for no gain.
    const std::string server = m_saved.server.empty() ? m_openedServer : m_saved.server;
    const bool sameServer = CDbSettings::getInstance().server == server;
    setDbServer(server);
    // The result of connectDb is not used, and the dialog ends either way.
    if (!server.empty() && !(sameServer && dbConnection().ping()))
        connectDb(dbConnection());
    if (!m_askBeforeClosing) {
        done(IDCANCEL);
        return;
    }
    // On No the dialog stays open, with the starting server already restored.
    if (messageBox(QStringLiteral("Program will be closed, Y/N?"), MB_YESNO) == IDYES)
        done(IDCANCEL);
}
