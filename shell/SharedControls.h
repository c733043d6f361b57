#pragma once

// Makes the dialog layouts create the shared controls by class name: CListCtrl, CSelListCtrl,
// CBiletCtrl, CUserCtrl, CListCtrlStyled and mfcx::ComboBox. Every dialog built from a template
// calls it first (CDialogBase); it is cheap to call again.
void registerSharedControls();
