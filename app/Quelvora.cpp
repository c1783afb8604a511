#include "GuardedApplication.h"
#include "LocaleSettings.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QIcon>

int main(int argc, char **argv)
{
    GuardedApplication application(argc, argv);
    Q_INIT_RESOURCE(quelvora);
    readDecimalSeparatorFromLocale();
    installToolkitTranslations();
    application.setWindowIcon(QIcon(QStringLiteral(":/quelvora64.png")));
    TForm1 form;
    TAboutBox aboutBox;
    form.show();
    return application.exec();
}
