#pragma once
// A document window with a moment after its document was read again: the
// step in afterReload runs there once, so a test can let another program
// change the data between the window's read and its action's transaction.
//
//   auto* form = show(new testing_support::ReloadProbed<TfrmZJCheck>(zjJHCheckSetup()));
//   form->afterReload = [&] { /* the other program's change */ };

#include <functional>
#include <utility>

namespace testing_support {

template <class Form>
class ReloadProbed : public Form {
public:
    using Form::Form;

    std::function<void()> afterReload;   // once

    void ReloadDocument() override
    {
        Form::ReloadDocument();
        if (auto probe = std::exchange(afterReload, nullptr))
            probe();
    }
};

} // namespace testing_support
