#pragma once
// Window messages between forms. A form that opened another one is told what
// happened there by a message sent to it and handled before the sender goes
// on. Parameters are 64 bits wide, so record keys travel unshortened.

#include <QtGlobal>

class QObject;

namespace ui {

enum FormMessage : int {
    RecordSaved = 2258,      // a record was saved: reload
    GoodsPicked = 2136,      // wParam: goods key; lParam 1: move to the next line
    EmployeePicked = 2137,   // wParam: employee key; lParam 1: move to the next line
    CountReady = 3369,       // a counted stock line waits in the count entry's result
    ProgressStep = 1026,     // advance the progress window by wParam
};

// Implemented by every form that receives window messages.
class FormMessageHandler {
public:
    virtual ~FormMessageHandler() = default;
    // True when the message was handled.
    virtual bool handleMessage(int message, qint64 wParam, qint64 lParam) = 0;
};

// Delivers the message to the target's handler at once and returns its
// answer; false when the target is null or handles no messages.
bool sendFormMessage(QObject* target, int message, qint64 wParam = 0, qint64 lParam = 0);

} // namespace ui
