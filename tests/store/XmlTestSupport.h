#pragma once

// Helpers of the tests of saved record sets: reading fixtures and documents
// given inline, and rows turned into text that a failure message shows.

#include "store/Provider.h"
#include "store/xml/FileResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace xmltest {

// The folder of the files ADO wrote; empty when the shared fixtures are absent.
QString fixturesDir();
QByteArray fileBytes(const QString &path);

std::unique_ptr<store::xml::FileResult> readBytes(const QByteArray &document);
std::unique_ptr<store::xml::FileResult> readFile(const QString &path);
QByteArray written(const store::ProviderResult &result);
// A test name made of a fixture's file name: "raw-tab.xml" gives "raw_tab".
std::string fixtureTestName(const char *file);
// The message of the error reading `document` raises ("" for none).
QString readError(const QByteArray &document);

// A value as text: NULL, 'text' (TAB, CR and LF shown as \t \r \n), numbers,
// dates as yyyy-MM-ddTHH:mm:ss.zzz, bytes as 0x…, true/false.
QString valueText(const QVariant &value);
// Column names with kind and size: "ID Integer", "NAME WideString(40)".
QStringList columnsText(const store::ProviderResult &result);
// Rows shown: "<status> COL=value …" (only the columns in `focus` when it is
// not empty); a modified row adds " | was COL=value …" for the columns that
// changed. Deleted rows: "Deleted COL=value …".
QStringList rowsText(const store::xml::FileResult &result, const QStringList &focus = {});

} // namespace xmltest
