/*
 * Builds the connection and then the record set that uses it, in declaration order. Each open is
 * tried on its own; a failure is handed to the reporter rather than thrown, so construction always
 * finishes. The start statement is added to the record set between setLoading calls before it
 * opens.
 */
#include "MyDataModule.h"

#include "sqlite/SqliteConnection.h"

namespace store {

MyDataModule::MyDataModule(const Reporter &report, const QString &path, int busyTimeoutMs)
    : MyDataModule(report, std::make_unique<sqlite::SqliteConnection>(path, busyTimeoutMs))
{
}

MyDataModule::MyDataModule(const Reporter &report, std::unique_ptr<ProviderConnection> provider)
    : ADOConnection1(QStringLiteral("ADOConnection1"), std::move(provider)),
      ADOQuery1(QStringLiteral("ADOQuery1"), ADOConnection1)
{
    try {
        ADOConnection1.open();
    } catch (const std::exception &e) {
        report(e);
    }
    ADOQuery1.setLoading(true);
    ADOQuery1.addSql(QString::fromLatin1(kStartStatement));
    ADOQuery1.setLoading(false);
    try {
        ADOQuery1.open();
    } catch (const std::exception &e) {
        report(e);
    }
}

MyDataModule::~MyDataModule()
{
    // Closing drops an unsaved edit without writing it.
    ADOQuery1.close();
    // The record set is closed before its connection, so it never outlives the link it reads
    // through.
    ADOConnection1.close();
}

} // namespace store
