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
    // Waits up to `milliseconds` for it to end: a success when it ended with
    // exit code 0, else a failure carrying its output.
    ::testing::AssertionResult finished(int milliseconds);
    // What it wrote on its standard output (once finished).
    const QByteArray& output() const { return output_; }

private:
    QProcess process_;
    QByteArray output_;
};

// In the second program, a connection to the account it was started on,
// open; none in a program not started as a second program.
std::unique_ptr<db::Connection> secondProgramConnection();

// The child of a test of several programs auditing at once: with the
// program's modules registered, runs `audit` on the account's connection and
// tells the first program "audited"; skipped in a program not started as a
// second program.
void auditAsSecondProgram(const std::function<void(db::Connection&)>& audit);

// The child of a test in which another program changes the account: runs
// the statements of the setting `variable` (";"-separated) in one
// transaction; skipped in a program not started as a second program.
void changeAsSecondProgram(const char* variable);

} // namespace testing_support
