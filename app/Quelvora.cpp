#include "GuardedApplication.h"
#include "LocaleSettings.h"
#include "Unit1.h"

int main(int argc, char **argv)
{
    GuardedApplication application(argc, argv);
    Q_INIT_RESOURCE(quelvora);
    readDecimalSeparatorFromLocale();
    TForm1 form;
    form.show();
    return application.exec();
}
