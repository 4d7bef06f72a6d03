/*
 * Ends the message loop with exit code 0 through the application object.
 */
#include "Terminate.h"

#include <QCoreApplication>

void terminateApplication()
{
    QCoreApplication::exit(0);
}
