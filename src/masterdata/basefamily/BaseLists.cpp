/*
 * Describes the family's list windows as rows of one table and gives each window class its row. A
 * constructor looks its row up by form name and passes it through TfrmBaseList to
 * TfrmRootBaseInfo, which receives everything that sets one list apart from another. A new list
 * therefore needs a row, a class that names it and a registration in registerModule.
 */
#include "masterdata/basefamily/BaseLists.h"

#include <stdexcept>

namespace basefamily {

namespace {

const std::vector<forms::BaseListSetup>& baseListSetups()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid and a caller running during static initialisation still finds it filled. The rows
    // frmBalanceType and frmRePayTypeInfo share the table JBAccountDetail and differ in dataNo.
    // Only frmExpenseInfo sets the type fields, which describe its category table.
    static const std::vector<forms::BaseListSetup> table = {
        {.formName = "frmClientLevelInfo", .caption = "客户级别资料", .dataNo = "SQLClientLevel",
         .mainTable = "JBClientLevel", .editorClass = "TfrmClientLevelEdit"},
        {.formName = "frmStoreInfo", .caption = "仓库资料", .dataNo = "SQLStore", .mainTable = "JBStore",
         .editorClass = "TfrmStoreEdit",
         .reportItems = {"N183", "N195", "-", "N199", "N202", "-", "N214", "N215"}},
        {.formName = "frmBrandInfo", .caption = "品牌资料", .dataNo = "SQLBrand", .mainTable = "JBBrand",
         .editorClass = "TfrmBrandEdit"},
        {.formName = "frmWCenter", .caption = "工作中心", .dataNo = "SQLWCenter", .mainTable = "JBWCenter",
         .editorClass = "TfrmWCenterEdit"},
        {.formName = "frmProcess", .caption = "工序资料", .dataNo = "SQLProcess", .mainTable = "JBProcess",
         .editorClass = "TfrmProcessEdit"},
        {.formName = "frmInOutTypeInFo", .caption = "其他收发货类型", .dataNo = "SQLSTInOutType",
         .mainTable = "JBSTInOutType", .editorClass = "TfrmInOutTypeEdit"},
        {.formName = "frmBalanceType", .caption = "结算方式", .dataNo = "SQLBalanceType",
         .mainTable = "JBAccountDetail", .editorClass = "TfrmBalanceTypeEdit"},
        {.formName = "frmRePayTypeInfo", .caption = "结算帐户", .dataNo = "SQLRePayTypeInfo",
         .mainTable = "JBAccountDetail", .editorClass = "TfrmRePayEdit",
         .reportItems = {"N151", "N152", "-", "N157", "N158", "-", "NReportBankTotal", "NReportBankDetail"}},
        {.formName = "frmExpenseInfo", .caption = "费用/收入项目资料", .dataNo = "SQLExpense",
         .mainTable = "JBExpense", .editorClass = "TfrmExepenseEdit", .typeTable = "JBExpenseType",
         .typeIdField = "TypeNo", .typeCodeField = "TypeCode", .typeNameField = "TypeName",
         .typeTreeCaption = "费用/收入类别",
         .reportItems = {"N148", "N149", "-", "N154", "N155", "-", "N142", "N143", "-", "N4", "N5", "-", "N7", "N8"}},
    };
    return table;
}

} // namespace

const std::vector<forms::BaseListSetup>& ListSetups()
{
    return baseListSetups();
}

// Compares names exactly, including case: "frmInOutTypeInFo" finds its row, "frmInOutTypeInfo"
// throws. With duplicate names the first row would win.
const forms::BaseListSetup& ListSetupOf(const QString& formName)
{
    for (const forms::BaseListSetup& setup : baseListSetups())
        if (formName == QLatin1String(setup.formName))
            return setup;
    throw std::invalid_argument("no list " + formName.toStdString());
}

TfrmBaseList::TfrmBaseList(const forms::BaseListSetup& setup, QWidget* parent) : TfrmRootBaseInfo(setup, parent) {}

// The row is looked up before the base class is built, so a name without a row throws and no
// window comes into being. The same holds for the constructors below.
TfrmClientLevelInfo::TfrmClientLevelInfo(QWidget* parent)
    : TfrmBaseList(ListSetupOf(QStringLiteral("frmClientLevelInfo")), parent) {}
TfrmStoreInfo::TfrmStoreInfo(QWidget* parent) : TfrmBaseList(ListSetupOf(QStringLiteral("frmStoreInfo")), parent) {}
TfrmBrandInfo::TfrmBrandInfo(QWidget* parent) : TfrmBaseList(ListSetupOf(QStringLiteral("frmBrandInfo")), parent) {}
TfrmWCenter::TfrmWCenter(QWidget* parent) : TfrmBaseList(ListSetupOf(QStringLiteral("frmWCenter")), parent) {}
TfrmProcess::TfrmProcess(QWidget* parent) : TfrmBaseList(ListSetupOf(QStringLiteral("frmProcess")), parent) {}
TfrmInOutTypeInFo::TfrmInOutTypeInFo(QWidget* parent)
    : TfrmBaseList(ListSetupOf(QStringLiteral("frmInOutTypeInFo")), parent) {}
TfrmBalanceType::TfrmBalanceType(QWidget* parent)
    : TfrmBaseList(ListSetupOf(QStringLiteral("frmBalanceType")), parent) {}
TfrmRePayTypeInfo::TfrmRePayTypeInfo(QWidget* parent)
    : TfrmBaseList(ListSetupOf(QStringLiteral("frmRePayTypeInfo")), parent) {}
TfrmExpenseInfo::TfrmExpenseInfo(QWidget* parent)
    : TfrmBaseList(ListSetupOf(QStringLiteral("frmExpenseInfo")), parent) {}

} // namespace basefamily
