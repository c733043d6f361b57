#include "shell/SharedControls.h"

#include "platform/qt/ControlLoader.h"
#include "platform/qt/ListCtrl.h"
#include "shell/BiletCtrl.h"
#include "shell/SelListCtrl.h"

void registerSharedControls()
{
    static const bool done = [] {
        CListCtrl::registerClass();
        registerControlClass(QStringLiteral("CSelListCtrl"), [](QWidget* parent) { return new CSelListCtrl(parent); });
        CBiletCtrl::registerClasses();
        return true;
    }();
    (void)done;
}
