#include "app/gui/forms.h"

TForms::TForms(TSettingsStore& store, TPDFEngineFactory createEngine, bool startedWithArgument)
    : Form1(store, std::move(createEngine), startedWithArgument), Form4(&Form1),
      Form5(store, Form1.LockList(), &Form1)
{
    Form1.SetForms(&Form4, &Form5);
}
