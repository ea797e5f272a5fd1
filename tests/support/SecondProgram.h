#pragma once
// Tests of what several programs do at once run this test program again as
// a second program. The first starts it on its account's server folder to
// run one test, the child, which skips unless it was started so:
//
//   TEST(LedgerTwoPrograms, ChildAudits)
//   {
//       auto c = testing_support::secondProgramConnection();
//       if (!c)
//           GTEST_SKIP() << "run by the two-program test";
//       ...
//   }
//
//   testing_support::SecondProgram child(account, "LedgerTwoPrograms.ChildAudits", {{"KORVEX_..._ORDER", orderNo}});
//   ASSERT_TRUE(child.started());
//   ...                                  // what this program does meanwhile
//   ASSERT_TRUE(child.finished(120000));
//
// Two programs writing at once: this one holds its transaction open until
// the child has begun its audit and waits for it, then commits.
//
//   testing_support::inTransaction(c, [&] {
//       ...                              // this program's audit
//       EXPECT_TRUE(child.waitsFor(c));
//   });
//   ASSERT_TRUE(child.finished(120000));
//   EXPECT_TRUE(child.output().contains("refused " + text));

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace db { class Connection; }

namespace testing_support {

class AccountFixture;

class SecondProgram {
public:
    // Settings the child reads from its environment, by name.
    using Settings = std::vector<std::pair<const char*, QString>>;

    // Starts this test program running only `test` ("Suite.Name") on the
    // account's server folder, with `settings` besides and without the
    // statement log.
    SecondProgram(AccountFixture& account, const char* test, const Settings& settings = {});

    // Whether it started.
    bool started();
    // Waits until the child has begun its audit (auditAsSecondProgram) and
    // waits for `holder`'s transaction: until sp_who names holder's session
    // as the child's blocker, on a server that names blockers; on the
    // embedded server, which does not, for a moment after the child began.
    // False when the child did not begin, or was not seen to wait, in time.
    bool waitsFor(db::Connection& holder, int milliseconds = 60000);
    // Waits up to `milliseconds` for a line of its output that starts with
    // `prefix` (0: only looks at what it wrote so far); whether it came.
    bool says(const QByteArray& prefix, int milliseconds);
    // Waits up to `milliseconds` for it to end: a success when it ended with
    // exit code 0, else a failure carrying its output.
    ::testing::AssertionResult finished(int milliseconds);
    // Waits up to `milliseconds` for it to end killed by a signal, as a
    // power cut or kill -9 ends a program: a failure carrying its output
    // when it ended otherwise or not in time.
    ::testing::AssertionResult killed(int milliseconds);
    // What it wrote on its standard output (once finished).
    const QByteArray& output() const { return output_; }

private:
    // Reads what the child wrote so far; whether a line starts with `prefix`.
    bool said(const QByteArray& prefix);

    QProcess process_;
    QByteArray output_;
    QString server_;
};

// In the second program, a connection to the account it was started on,
// open; none in a program not started as a second program.
std::unique_ptr<db::Connection> secondProgramConnection();

// The child of a test of several programs auditing at once: with the
// program's modules registered, tells the first program "auditing", runs
// `audit` on the account's connection and tells it "audited", or "refused "
// and the text of the refusal or error that ended the audit (which rolled
// back its transaction); skipped in a program not started as a second
// program.
void auditAsSecondProgram(const std::function<void(db::Connection&)>& audit);

// The child of a test of a program killed in the middle of its work: with
// the program's modules registered, runs `work` in a transaction on the
// account's connection, tells the first program "killed" and kills itself
// (SIGKILL) before the transaction ends; skipped in a program not started as
// a second program.
void killedInTransactionAsSecondProgram(const std::function<void(db::Connection&)>& work);

// The child of a test in which another program changes the account: runs
// the statements of the setting `variable` (";"-separated) in one
// transaction; skipped in a program not started as a second program.
void changeAsSecondProgram(const char* variable);

} // namespace testing_support
