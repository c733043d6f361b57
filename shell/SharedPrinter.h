#pragma once

// The program's one printer settings object, shared by every print that uses the application's
// settings. In the program it is CVEZApp's (CVEZApp::setPrinterOrientation); a test program, which
// has no CVEZApp, sets its own with setSharedPrinterForTests, typically a PDF printer.

class QPrinter;

// The shared printer with that orientation (1 portrait, 2 landscape): CVEZApp's; without it the one
// set for tests; without that one made on first use.
QPrinter* sharedPrinter(int orientation);

// Forgets the printer chosen for the shared printer (a print system refused it): the next print
// starts from a fresh one, and its dialog from the default printer. A test's printer is let go.
void forgetSharedPrinter();
// Whether printer is the shared one (whichever of the above).
bool isSharedPrinter(const QPrinter* printer);
// A printer the print system refused is not kept as the program's choice: forgets the shared
// printer when printer is that one (printer is gone afterwards).
void forgetIfShared(const QPrinter* printer);

// Test programs: the printer sharedPrinter gives while there is no CVEZApp (not owned; null to go
// back to the default one).
void setSharedPrinterForTests(QPrinter* printer);
