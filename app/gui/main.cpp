#include <QApplication>
#include <QScreen>

#include "app/gui/appearance.h"
#include "app/gui/engine_factory.h"
#include "app/gui/forms.h"
#include "app/qsettings_store.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("davova"));
    QApplication::setDesktopFileName(QStringLiteral("davova"));
    ApplyAppearance(application);

    TQSettingsStore store;
    TForms forms(store, ProgramEngineFactory(), argc > 1);
    forms.Form1.move(forms.Form1.screen()->availableGeometry().center() -
                     forms.Form1.rect().center());
    forms.Form1.show();
    return application.exec();
}
