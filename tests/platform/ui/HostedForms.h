#pragma once
// Small forms for the host tests: one that records its window messages and
// close events, a second class, and one that asks to close from its show.

#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QWidget>
#include <tuple>
#include <vector>

namespace host_test {

class HostedForm : public QWidget, public ui::FormMessageHandler {
    Q_OBJECT
public:
    explicit HostedForm(const QString& name = QStringLiteral("frmHosted")) { setObjectName(name); }
    int closes = 0;
    bool refuseClose = false;
    std::vector<std::tuple<int, qint64, qint64>> messages;

    bool handleMessage(int message, qint64 wParam, qint64 lParam) override
    {
        messages.emplace_back(message, wParam, lParam);
        return message == ui::RecordSaved;
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        if (refuseClose)
            event->ignore();
        else
            event->accept();
    }
};

class OtherForm : public HostedForm {
    Q_OBJECT
public:
    OtherForm() : HostedForm(QStringLiteral("frmOther")) {}
};

// Asks to be closed from its own show, as a refused form does.
class ClosesAfterShow : public QWidget {
    Q_OBJECT
public:
    bool visibleAfterShow = false;
protected:
    void showEvent(QShowEvent*) override { ui::closeFormLater(this); }
};

} // namespace host_test
