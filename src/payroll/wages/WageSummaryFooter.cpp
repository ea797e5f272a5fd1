/*
 * Adds a row of four buttons at the end of a report's layout and makes the report's grid editable.
 * Select all, clear all and summarise run the functions the caller passes in, while cancel closes
 * the report itself.
 */
#include "payroll/wages/WageSummaryFooter.h"

#include "platform/ui/DataGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace wages {

void WageSummaryFooter::AddFooter(framework::TfrmRootReport& report, std::function<void()> selectAll,
                                  std::function<void()> clearAll, std::function<void()> summarise)
{
    // The report is the parent, so Qt deletes the buttons along with it.
    const auto button = [&report](const char* objectName, const QString& caption) {
        auto* b = new QPushButton(caption, &report);
        b->setObjectName(QString::fromLatin1(objectName));
        return b;
    };
    SpeedButton1 = button("SpeedButton1", QStringLiteral("全选"));
    SpeedButton2 = button("SpeedButton2", QStringLiteral("全清"));
    suiButton2 = button("suiButton2", QStringLiteral("开始汇总"));
    suiButton3 = button("suiButton3", QStringLiteral("取消"));
    auto* footer = new QHBoxLayout;
    footer->addWidget(SpeedButton1);
    footer->addWidget(SpeedButton2);
    footer->addStretch();
    footer->addWidget(suiButton2);
    footer->addWidget(suiButton3);
    // The row is added only when the report's top layout is a vertical box; the cast gives null
    // for anything else.
    if (auto* box = qobject_cast<QVBoxLayout*>(report.layout()))
        box->addLayout(footer);
    // With the report as context object, the connections end when it is destroyed.
    QObject::connect(SpeedButton1, &QPushButton::clicked, &report, std::move(selectAll));
    QObject::connect(SpeedButton2, &QPushButton::clicked, &report, std::move(clearAll));
    QObject::connect(suiButton2, &QPushButton::clicked, &report, std::move(summarise));
    QObject::connect(suiButton3, &QPushButton::clicked, &report, [&report] { report.Close(); });
    report.dbgReport->setReadOnly(false);
}

} // namespace wages
