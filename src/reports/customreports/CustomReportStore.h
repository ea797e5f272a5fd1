#pragma once
// What the designer of user-defined reports writes, as plain functions on a
// connection: the module of a report (a new XTModule row with the next "Z"
// menu name, or a rename that takes the advanced-query fields along), the
// delete of a report with its fields, and the check a runner makes of a
// report's SELECT text.

#include <QString>

namespace db { class Connection; }

namespace customreports {

// "Z" and one more than the largest whole number after a "Z" among the
// modules' menu names (a rest that is no whole number counts as 0): Z1 first,
// Z10 after Z9, Z11 after Z10.
QString NextMenuName(db::Connection& connection);

// The module key (XTModule.ModuleNo) of a module id; empty when none.
QString ModuleNoOf(db::Connection& connection, const QString& moduleId);

// True when another module than moduleId (empty: any module) has moduleNo.
bool ModuleNoTaken(db::Connection& connection, const QString& moduleNo, const QString& moduleId);

// Gives a report its module: with a module id, renames the module to
// moduleNo and moduleName and moves its advanced-query fields to the new
// key; without one, adds a module under 其他报表统计 (GroupNo 11110054) and
// returns its new id. Runs on the caller's transaction.
QString RegisterModule(db::Connection& connection, const QString& moduleId, const QString& moduleNo,
                       const QString& moduleName);

// Deletes a report: its advanced-query fields, simple-query fields, columns
// and template, in one transaction; its module and the rights on it stay.
void DeleteReport(db::Connection& connection, const QString& dataNo, const QString& moduleId);

// True when a report's text, its condition mark (%s) standing for a
// condition, is exactly one SELECT that only reads, as the database layer's
// tokenizer and translator read it (db::isOneReadingSelect): no second
// statement, no INTO, no Exec, no command.
bool IsOneReadingSelect(db::Connection& connection, const QString& sql);

} // namespace customreports
