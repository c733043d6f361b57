#pragma once

// The server-address dialog: the user tests an address (the dialog connects to it) and can
// confirm it only after a good test; confirming keeps it in "vez.ini". Cancel goes back to the
// server the dialog started with; opened by the connection check, it asks first whether the
// program is to be closed.

#include "data/DbConnection.h"
#include "shell/DialogBase.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QLineEdit;

// Four fields of 0-255. An empty field reads 0; all four empty is blank.
class CIPAddressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CIPAddressCtrl(QWidget* parent = nullptr);

    bool isBlank() const;
    // The address (first field in the high byte); 0 when blank.
    std::uint32_t address() const;
    void setAddress(std::uint32_t address);
    void clearAddress();
    // "%d.%d.%d.%d" of address().
    std::string text() const;
    QLineEdit* field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }

signals:
    // The user changed a field.
    void addressEdited();

private:
    std::array<QLineEdit*, 4> m_fields{};
};

// A dotted IPv4 address of four decimal numbers 0-255; nullopt for anything else.
std::optional<std::uint32_t> parseDottedAddress(const std::string& text);
std::string formatDottedAddress(std::uint32_t address);

class CDBServerAdressDlg : public CDialogBase {
    Q_OBJECT
public:
    enum Status { NotTested = 0, Connected = 1, NotConnected = 2, Testing = 3 };

    CDBServerAdressDlg(QWidget* parent, bool askBeforeClosing);
    ~CDBServerAdressDlg() override;

    int status() const { return m_status; }
    const CDBServerRec& savedParams() const { return m_saved; }
    CIPAddressCtrl* addressControl() const { return m_address; }

    // Button 1261 and button 1015. The test connects on a worker thread; the dialog keeps
    // running its events meanwhile with its other controls disabled.
    void onTest();
    void onConfirm();

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    void refreshStatus();
    void refreshConfirm();
    QList<QWidget*> disableControlsForTest();

    int m_status = NotTested;
    CDBServerRec m_saved;
    std::string m_openedServer;  // the settings' server when the dialog opened
    std::string m_tested;        // the address of the last good test
    bool m_askBeforeClosing = false;
    bool m_testing = false;
    CIPAddressCtrl* m_address = nullptr;
};
