// The member register: a desktop program that keeps a club's members.
#include "Startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runProgram(app);
}
