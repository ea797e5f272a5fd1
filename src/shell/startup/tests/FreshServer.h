#pragma once
// Helpers of the start-up tests: a program folder whose server folder is
// still empty, with the data module the program makes, and small readers of
// the registry and of the forms run modally.

#include "support/Text.h"
#include "common/DataModule.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Server.h"
#include "support/AccountFixture.h"
#include "support/ProgramFolder.h"

#include <QDialog>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace startup_tests {

using testing_support::u;

// A program folder as the build made it (templates, account.mis, the first
// ConfigServer.ini) with an empty server folder, and no data module yet.
struct FreshProgramFolder {
    FreshProgramFolder() { common::ResetProcessValues(); }
    ~FreshProgramFolder() { common::ResetProcessValues(); }
    QString file(const QString& relative) const { return folder.file(relative); }
    bool databaseFileExists(const QString& dbName) const
    {
        return QFile::exists(folder.file(QStringLiteral("Server/Data/") + dbName + QStringLiteral(".db")));
    }
    testing_support::ProgramFolder folder;
};

// The same with the data module's connection open on MSDB, as the start-up
// check leaves it before the account registry is looked at.
struct FreshServer : FreshProgramFolder {
    FreshServer()
    {
        common::ConnectDatabase(dataModule.PADOConnetion1, QStringLiteral("."), QStringLiteral("sa"),
                                QStringLiteral("MSDB"), QString());
    }
    db::Connection& connection() { return dataModule.PADOConnetion1; }
    QStringList column(const QString& sql) { return testing_support::columnOf(connection(), sql); }
    common::TDMFM dataModule;
};

// The values of a field over the rows of an open dataset, in order.
inline QStringList rowsOf(db::DataSet* rows, const char* field)
{
    QStringList values;
    for (rows->first(); !rows->eof(); rows->next())
        values << rows->fieldByName(QString::fromLatin1(field)).asString();
    return values;
}

// The form of class F inside a modal frame the dialog seam was handed.
template <class F>
F* formIn(QDialog& frame)
{
    frame.show();
    F* form = frame.findChild<F*>();
    EXPECT_NE(form, nullptr);
    return form;
}

} // namespace startup_tests
