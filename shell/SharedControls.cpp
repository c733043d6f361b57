/*
 * Registers, once per process, the factories that let dialog layouts make the shared controls from
 * a class name.
 */
#include "shell/SharedControls.h"

#include "platform/qt/ControlLoader.h"
#include "platform/qt/ListCtrl.h"
#include "shell/BiletCtrl.h"
#include "shell/ComboBox.h"
#include "shell/ListCtrlStyled.h"
#include "shell/SelListCtrl.h"

void registerSharedControls()
{
    // The function-local static runs the registrations on the first call only; later calls find it
    // already initialised.
    static const bool done = [] {
        CListCtrl::registerClass();
        registerControlClass(QStringLiteral("CSelListCtrl"), [](QWidget* parent) { return new CSelListCtrl(parent); });
        CBiletCtrl::registerClasses();
        CListCtrlStyled::registerClass();
        registerControlClass(QStringLiteral("mfcx::ComboBox"), [](QWidget* parent) { return new mfcx::ComboBox(g_comboBoxColors, parent); });
        return true;
    }();
    (void)done;
}
