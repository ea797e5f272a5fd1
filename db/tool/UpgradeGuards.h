#pragma once
// The guards of the versions' steps. A version's TableSQL and ProceViewSQL
// run on any account that declares an earlier version, whichever build made
// it: one that has some of the new columns already, or one whose upgrade ran
// before and whose version was then set back. So every statement of a step
// says where it holds, and the build refuses one it cannot see guarded,
// naming its line:
//   Alter Table T Add C …           If Not Exists(… SysColumns … Object_Id('T') … name='C')
//   Alter Table T Alter Column C …  If [Not] Exists(… SysColumns … Object_Id('T') … name='C' …)
//   Alter Table T Drop Column C     If Exists(… SysColumns … Object_Id('T') … name='C')
//   Alter Table T Add/Drop Constraint K
//                                   If [Not] Exists(… 'K' …)
//   Create Table T                  If Not Exists(… SysObjects … 'T' …)
//   Create [Unique] Index K On T    If Not Exists(… 'K' …), or made with its table:
//                                   If Not Exists(… 'T' …) Begin Create Table T … Create Index K On T … End
//   Drop Table/View/Index/Procedure X
//                                   If Exists(… 'X' …)
//   Insert …                        … Not Exists(…) (a Where or an If that finds the row missing)
//   Update … Set …, Delete From …   a Where naming the rows not yet converted
//   Exec …                          an If [Not] Exists(…) before it
// What the guards cannot show (that a conversion's Where leaves converted
// rows alone) the tests show by running every step twice.

#include "AccountSource.h"

namespace dbbuild {

// Throws SourceError at the line of the first statement of a version's step
// without its guard.
void checkUpgradeGuards(const AccountSource& source);

} // namespace dbbuild
