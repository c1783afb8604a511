// Prints, one a line, the arguments the toolkit's application object leaves
// to the program: what the command line's own reading of the toolkit's
// options is checked against.
#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    for (const QString &argument : QApplication::arguments())
        std::puts(argument.toLocal8Bit().constData());
    return 0;
}
