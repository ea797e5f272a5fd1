#pragma once
// TfrmRootQryChart: a report that shows its rows as a bar chart and a pie
// chart as well as in the grid: one column labels the bars and slices
// (LabelField), one sizes them (ValueField). Everything of the report base
// stays (template, filter panel, periods, print, export); the charts follow
// the report's rows, so every query redraws both. A chart report has no
// drill-down: 明  细 becomes 隐藏网格 / 显示网格, and a double click on the
// grid or 单据 hides or shows the grid.
//
// The charts' three-dimensional view is drawn as Qt Charts can, which has no
// tilted projection: 三维立体图 gives bars and slices a shaded relief and the
// charts their shadow; 缩放 sizes the pie and the bars' plot; 左右旋转 turns
// the pie round its centre; 上下旋转 opens the pie into a ring, as a disc
// seen from higher up shows its rim. The bars have no rotation.

#include "framework/reports/RootReport.h"

class QCheckBox;
class QComboBox;
class QSlider;
class QStackedWidget;
class QChart;
class QChartView;
class QBarSeries;
class QPieSeries;

namespace framework {

class TfrmRootQryChart : public TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmRootQryChart(ReportSetup setup, QWidget* parent = nullptr);
    ~TfrmRootQryChart() override;

    QString LabelField;
    QString ValueField;
    QString ChartTitle;

    // ---- Chart panel ------------------------------------------------------------------------
    QFrame* pnlChart;
    QStackedWidget* pgcChart;    // 柱状图, 饼状图 (no tab headers)
    QChartView* chtBar;
    QChartView* chtPie;
    QCheckBox* chk3D;            // 三维立体图
    QSlider* tbZoom;             // 缩放
    QSlider* tbRotation;         // 左右旋转
    QSlider* tbElevation;        // 上下旋转
    QComboBox* cmbChartType;     // 柱状图, 饼状图
    QPushButton* btSaveChart;    // 保存图形
    QAction* miSaveChart;        // 保存图形 (the charts' menu)

    void InitForm() override;
    // Binds both charts to the report's rows, once; they follow every query.
    virtual void BindChartSeries();
    // No drill-down: the grid is hidden or shown.
    void DrillDown(int drillMode) override;

    void ToggleGrid();
    void SaveChartClick();
    // Redraws both charts from the report's rows.
    void RedrawCharts();
    // The bars' values and the slices' values, in row order (for tests).
    std::vector<std::pair<QString, double>> barValues() const;
    std::vector<std::pair<QString, double>> pieValues() const;

private:
    void applyView();

    QBarSeries* bars_ = nullptr;
    QPieSeries* pie_ = nullptr;
    bool bound_ = false;
};

// Registers a chart report that is its setup alone.
void registerChartReport(const QString& className, ReportSetup setup);

} // namespace framework
