#pragma once
// Every catalogued window may be built: a test of the stand-in a window not
// built yet opens makes one unbuilt while this lives, and built again after.
#include "forms/registry/FormRegistry.h"

#include <QString>
#include <functional>

namespace testing_support {

class UnbuiltWindow {
public:
    explicit UnbuiltWindow(const QString& className) : className_(className)
    {
        if (const forms::FormClass* formClass = forms::findFormClass(className))
            create_ = formClass->create;
        forms::registerFormFactory(className_, nullptr);
    }
    ~UnbuiltWindow() { forms::registerFormFactory(className_, create_); }
    UnbuiltWindow(const UnbuiltWindow&) = delete;
    UnbuiltWindow& operator=(const UnbuiltWindow&) = delete;

private:
    QString className_;
    std::function<QWidget*()> create_;
};

} // namespace testing_support
