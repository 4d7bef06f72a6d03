#pragma once

#include <QString>
#include <exception>

// The fatal error box: an error that leaves start-up ends the program.

// Composes "Exception <type> in module <module> at <address>.\r\n<message>[.]\r\n";
// the address as eight upper-case hexadecimal digits, a full stop after a
// message that lacks one, the whole cut at 1,023 characters.
QString fatalErrorText(const QString &typeName, const QString &moduleName, quintptr address, const QString &message);

// Shows the box for `error` (or, without one, for the exception being handled).
void showFatalError(const std::exception &error);
void showFatalError();
