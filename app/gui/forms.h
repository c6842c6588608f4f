#pragma once

#include "app/gui/about_box.h"
#include "app/gui/main_window.h"
#include "app/gui/settings_dialog.h"

// The program's three windows, created in this order and wired together:
// the main window, the about box and the settings dialog.
struct TForms
{
    TForms(TSettingsStore& store, TPDFEngineFactory createEngine, bool startedWithArgument);

    TForm1 Form1;
    TForm4 Form4;
    TForm5 Form5;
};
