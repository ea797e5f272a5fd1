/*
 * Adds a bar chart and a pie chart below a report's grid and keeps them in step with the report's
 * rows. The base constructor builds the grid and the layout; the constructor here appends the
 * chart panel to them, and InitForm lets the base open the rows before the charts are bound. From
 * then on a reset of dtsReport leads, through a queued call, to RedrawCharts, which builds new
 * series and ends in applyView. The sliders and the check box call applyView alone, so a change of
 * look reads no rows.
 */
#include "framework/reports/RootQryChart.h"

#include "common/Messages.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace framework {

namespace {

// The position is a whole percent from 0 to 100; applyView turns it into a zoom factor, an angle
// or a hole size.
QSlider* makeSlider(QWidget* parent, const char* name, int position)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(0, 100);
    slider->setValue(position);
    slider->setMaximumWidth(110);
    return slider;
}

// The view takes ownership of the chart. With ActionsContextMenu a right click lists the actions
// added to the view, which is how miSaveChart gets its menu without a QMenu.
QChartView* makeChartView(QWidget* parent, const char* name)
{
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    return view;
}

// A colour shaded from light at the top to dark at the bottom: the relief
// of the three-dimensional view.
QBrush relief(const QColor& colour, bool shaded)
{
    if (!shaded)
        return colour;
    QLinearGradient gradient(0, 0, 0, 1);
    // In object mode the coordinates run from 0 to 1 over the painted shape, so a short bar shows
    // the same full run from light to dark as a tall one.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, colour.lighter(150));
    gradient.setColorAt(1, colour.darker(140));
    return gradient;
}

} // namespace

TfrmRootQryChart::TfrmRootQryChart(ReportSetup setup, QWidget* parent) : TfrmRootReport(std::move(setup), parent)
{
    // The parameter has been moved into the base by now and hides the accessor of the same name;
    // this-> reaches the copy that the base keeps.
    LabelField = this->setup().labelField;
    ValueField = this->setup().valueField;
    tbB->setText(QStringLiteral("隐藏网格"));

    pnlChart = new QFrame(this);
    pnlChart->setObjectName(QStringLiteral("pnlChart"));
    pgcChart = new QStackedWidget(pnlChart);
    pgcChart->setObjectName(QStringLiteral("pgcChart"));
    chtBar = makeChartView(pgcChart, "chtBar");
    chtPie = makeChartView(pgcChart, "chtPie");
    // The page order must match the items of cmbChartType, 0 for bars and 1 for the pie, because
    // the combo's index is connected straight to setCurrentIndex.
    pgcChart->addWidget(chtBar);
    pgcChart->addWidget(chtPie);

    auto* controls = new QWidget(pnlChart);
    chk3D = new QCheckBox(QStringLiteral("三维立体图"), controls);
    chk3D->setObjectName(QStringLiteral("chk3D"));
    chk3D->setChecked(true);
    tbZoom = makeSlider(controls, "tbZoom", 100);
    tbRotation = makeSlider(controls, "tbRotation", 0);
    tbElevation = makeSlider(controls, "tbElevation", 0);
    cmbChartType = new QComboBox(controls);
    cmbChartType->setObjectName(QStringLiteral("cmbChartType"));
    cmbChartType->addItems({QStringLiteral("柱状图"), QStringLiteral("饼状图")});
    cmbChartType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbChartType->setMinimumWidth(90);
    btSaveChart = new QPushButton(QStringLiteral("保存图形"), controls);
    btSaveChart->setObjectName(QStringLiteral("btSaveChart"));
    miSaveChart = new QAction(QStringLiteral("保存图形"), this);
    miSaveChart->setObjectName(QStringLiteral("miSaveChart"));
    chtBar->addAction(miSaveChart);
    chtPie->addAction(miSaveChart);

    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(chk3D);
    row->addWidget(new QLabel(QStringLiteral("缩放"), controls));
    row->addWidget(tbZoom);
    row->addWidget(new QLabel(QStringLiteral("左右旋转"), controls));
    row->addWidget(tbRotation);
    row->addWidget(new QLabel(QStringLiteral("上下旋转"), controls));
    row->addWidget(tbElevation);
    row->addWidget(cmbChartType);
    row->addWidget(btSaveChart);
    row->addStretch(1);

    auto* chartLayout = new QVBoxLayout(pnlChart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(controls);
    chartLayout->addWidget(pgcChart, 1);
    pnlChart->setMinimumHeight(260);
    layout()->addWidget(pnlChart);
    // The cast relies on the base having built a QVBoxLayout. The factor 1 equals that of pnlGrid,
    // so both grow alike, and the charts take the grid's room when it is hidden.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(pnlChart, 1);

    connect(cmbChartType, &QComboBox::currentIndexChanged, pgcChart, &QStackedWidget::setCurrentIndex);
    connect(chk3D, &QCheckBox::toggled, this, &TfrmRootQryChart::applyView);
    for (QSlider* slider : {tbZoom, tbRotation, tbElevation})
        connect(slider, &QSlider::valueChanged, this, &TfrmRootQryChart::applyView);
    connect(btSaveChart, &QPushButton::clicked, this, &TfrmRootQryChart::SaveChartClick);
    connect(miSaveChart, &QAction::triggered, this, &TfrmRootQryChart::SaveChartClick);
    // Redrawn once the data set has settled after an open, a query or a sort.
    connect(
        dtsReport, &db::DataSet::reset, this,
        [this] {
            // Until BindChartSeries has run there are no titles and no series to replace, so an
            // earlier reset draws nothing.
            if (bound_)
                RedrawCharts();
        },
        Qt::QueuedConnection);
}

TfrmRootQryChart::~TfrmRootQryChart() = default;

void TfrmRootQryChart::InitForm()
{
    // The base comes first: it opens the rows that BindChartSeries draws, and it sets tbB's
    // visibility from DrillMode, which the next line overrides because the button toggles the grid
    // here.
    TfrmRootReport::InitForm();
    tbB->setVisible(true);
    pgcChart->setCurrentIndex(0);
    ChartTitle = windowTitle();
    BindChartSeries();
}

void TfrmRootQryChart::BindChartSeries()
{
    chtBar->chart()->setTitle(ChartTitle);
    chtPie->chart()->setTitle(ChartTitle);
    bound_ = true;
    RedrawCharts();
}

void TfrmRootQryChart::RedrawCharts()
{
    QChart* barChart = chtBar->chart();
    QChart* pieChart = chtPie->chart();
    // removeAllSeries deletes the series, so bars_ and pie_ point at nothing valid until they are
    // assigned again below; nothing may use them in between.
    barChart->removeAllSeries();
    pieChart->removeAllSeries();
    for (QAbstractAxis* axis : barChart->axes())
        barChart->removeAxis(axis);
    bars_ = new QBarSeries;
    pie_ = new QPieSeries;

    // The rows of the whole result: a label and a value from each.
    QStringList labels;
    std::vector<double> values;
    // With a closed data set or a missing field both lists stay empty, and the charts come out
    // with a title but no bars or slices.
    if (dtsReport->isOpen() && dtsReport->findField(LabelField).isValid() && dtsReport->findField(ValueField).isValid()) {
        const int label = dtsReport->fieldIndex(LabelField);
        const int value = dtsReport->fieldIndex(ValueField);
        const int rows = dtsReport->recordCount();
        for (int r = 0; r < rows; ++r) {
            // Label and value are added in pairs, so one index means the same row in both lists.
            labels << dtsReport->displayText(r, label);
            values.push_back(dtsReport->value(r, value).toDouble());
        }
    }
    double total = 0;
    for (double v : values)
        total += v;

    // The bars are named as the grid titles the value column.
    QString valueTitle = ValueField;
    // Without a matching column, or with an empty title, the field name itself stays as the name
    // of the bars.
    for (const ui::GridColumn& c : dbgReport->columnsInViewOrder())
        if (c.fieldName.compare(ValueField, Qt::CaseInsensitive) == 0 && !c.title.isEmpty())
            valueTitle = c.title;
    auto* set = new QBarSet(valueTitle);
    set->setColor(Qt::red);
    for (double v : values)
        set->append(v);
    bars_->append(set);
    bars_->setLabelsVisible(true);
    // The order matters: a series can attach only to an axis of the chart it is already on, so the
    // series is added first, then the axis, then the two are joined.
    barChart->addSeries(bars_);
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    barChart->addAxis(categories, Qt::AlignBottom);
    bars_->attachAxis(categories);
    auto* heights = new QValueAxis;
    barChart->addAxis(heights, Qt::AlignLeft);
    bars_->attachAxis(heights);

    for (std::size_t i = 0; i < values.size(); ++i) {
        // Values 1 and 3 total 4 and give shares of 25.0 and 75.0. A total of 0 gives share 0
        // instead of a division by zero.
        const double share = total != 0 ? 100.0 * values[i] / total : 0;
        QPieSlice* slice = pie_->append(QStringLiteral("%1 %2 (%3%)")
                                            .arg(labels[static_cast<int>(i)])
                                            .arg(values[i])
                                            .arg(share, 0, 'f', 1),
                                        values[i]);
        slice->setLabelVisible(true);
        // The slice shows its percent alone, such as 25.0%; the row's label and value are left to
        // the legend.
        slice->setLabel(QStringLiteral("%1%").arg(share, 0, 'f', 1));
    }
    pieChart->addSeries(pie_);
    // The legend: each label with its value and percent, on the right.
    const auto markers = pieChart->legend()->markers(pie_);
    for (int i = 0; i < markers.size() && i < static_cast<int>(values.size()); ++i) {
        const double share = total != 0 ? 100.0 * values[static_cast<std::size_t>(i)] / total : 0;
        markers[i]->setLabel(QStringLiteral("%1 %2 %3%").arg(labels[i]).arg(values[static_cast<std::size_t>(i)]).arg(share, 0, 'f', 1));
    }
    // New series start with Qt's default look, so the current slider and check box positions are
    // applied again.
    applyView();
}

void TfrmRootQryChart::applyView()
{
    const bool shaded = chk3D->isChecked();
    // The floor of 5 keeps the pie from vanishing at slider position 0. Position 50 gives 0.5, and
    // a pie size of 0.375.
    const double zoom = qMax(tbZoom->value(), 5) / 100.0;
    // The 100 steps cover a full turn: position 25 gives 90 degrees. The end angle moves with the
    // start, so the pie stays a whole circle.
    const double rotation = tbRotation->value() * 3.6;
    const double elevation = tbElevation->value() / 100.0;

    if (pie_) {
        pie_->setPieSize(0.75 * zoom);
        pie_->setPieStartAngle(rotation);
        pie_->setPieEndAngle(rotation + 360);
        // Seen from higher up the disc shows as a ring thinning to its rim.
        pie_->setHoleSize(shaded ? 0.75 * zoom * elevation * 0.6 : 0.0);
        const auto slices = pie_->slices();
        // The hue moves on by 47 degrees per slice, so neighbours differ clearly: 0, 47, 94, and
        // slice 8 wraps from 376 to 16. Since 47 and 360 share no factor, no hue repeats within
        // 360 slices.
        for (int i = 0; i < slices.size(); ++i)
            slices[i]->setBrush(relief(QColor::fromHsv((i * 47) % 360, 180, 230), shaded));
    }
    if (bars_ && !bars_->barSets().isEmpty())
        bars_->barSets().first()->setBrush(relief(Qt::red, shaded));
    QChart* barChart = chtBar->chart();
    // QChart::zoom multiplies the present zoom. Without the reset, moving from 0.8 to 0.5 would
    // leave the plot at 0.4.
    barChart->zoomReset();
    if (zoom < 1.0)
        barChart->zoom(zoom);

    // The depth: the chart's own shadow, on with the three-dimensional view.
    for (QChartView* view : {chtBar, chtPie})
        view->chart()->setDropShadowEnabled(shaded);
}

std::vector<std::pair<QString, double>> TfrmRootQryChart::barValues() const
{
    std::vector<std::pair<QString, double>> out;
    if (!bars_ || bars_->barSets().isEmpty())
        return out;
    const QBarSet* set = bars_->barSets().first();
    const auto axes = chtBar->chart()->axes(Qt::Horizontal);
    const auto* categories = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first());
    for (int i = 0; i < set->count(); ++i)
        out.emplace_back(categories ? categories->at(i) : QString(), set->at(i));
    return out;
}

std::vector<std::pair<QString, double>> TfrmRootQryChart::pieValues() const
{
    std::vector<std::pair<QString, double>> out;
    if (!pie_)
        return out;
    // The text of each pair is the slice's own label, which is its percent and not the row's
    // label.
    for (const QPieSlice* slice : pie_->slices())
        out.emplace_back(slice->label(), slice->value());
    return out;
}

// The base's handlers for tbB, tbC and the grid's double click call DrillDown virtually, so all
// three arrive here; the mode makes no difference.
void TfrmRootQryChart::DrillDown(int)
{
    ToggleGrid();
}

void TfrmRootQryChart::ToggleGrid()
{
    // isHidden tells whether the panel itself was hidden, so the toggle is right even while the
    // form around it is not on screen.
    const bool hide = !pnlGrid->isHidden();
    pnlGrid->setVisible(!hide);
    tbB->setText(hide ? QStringLiteral("显示网格") : QStringLiteral("隐藏网格"));
}

void TfrmRootQryChart::SaveChartClick()
{
    const QString fileName = ui::chooseSaveFile(QStringLiteral("保存图形"), QStringLiteral("Bitmaps (*.bmp)"));
    if (fileName.isEmpty())
        return;
    // The chart is picked by the combo's text, which must stay equal to the item added in the
    // constructor; any other text saves the bars.
    QChartView* view = cmbChartType->currentText() == QStringLiteral("饼状图") ? chtPie : chtBar;
    if (!view->grab().save(fileName, "BMP"))
        common::ShowError(QStringLiteral("文件%1无法写入").arg(fileName));
}

void registerChartReport(const QString& className, ReportSetup setup)
{
    // The lambda keeps its own setup and copies it into each form, so one registration can serve
    // many forms.
    forms::registerFormFactory(className, [setup = std::move(setup)] { return new TfrmRootQryChart(setup); });
}

} // namespace framework
