#pragma once
// Counts the ends the maintenance windows ask of the running program
// (maintenance::programControl) while it lives, in place of ending it, for
// the tests that open those windows through the form registry.

namespace testing_support {

class ProgramEnds {
public:
    ProgramEnds();
    ~ProgramEnds();
    ProgramEnds(const ProgramEnds&) = delete;
    ProgramEnds& operator=(const ProgramEnds&) = delete;

    int count() const { return count_; }

private:
    int count_ = 0;
};

} // namespace testing_support
