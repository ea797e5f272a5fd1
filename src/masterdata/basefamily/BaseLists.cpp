#include "masterdata/basefamily/BaseLists.h"

#include "masterdata/basefamily/ExepenseEdit.h"
#include "masterdata/basefamily/InOutTypeEdit.h"
#include "masterdata/basefamily/MainMenuItems.h"
#include "masterdata/basefamily/RePayEdit.h"
#include "masterdata/basefamily/RecordEditors.h"

#include <stdexcept>

namespace basefamily {

namespace {

template <class Editor>
forms::TfrmRootSet* make(QWidget* owner)
{
    return new Editor(owner);
}

QStringList items(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

const std::vector<ListSetup>& setups()
{
    static const std::vector<ListSetup> table = {
        {"frmClientLevelInfo", "客户级别资料", "SQLClientLevel", "JBClientLevel", make<TfrmClientLevelEdit>, {}},
        {"frmStoreInfo", "仓库资料", "SQLStore", "JBStore", make<TfrmStoreEdit>,
         items({"N183", "N195", "-", "N199", "N202", "-", "N214", "N215"})},
        {"frmBrandInfo", "品牌资料", "SQLBrand", "JBBrand", make<TfrmBrandEdit>, {}},
        {"frmWCenter", "工作中心", "SQLWCenter", "JBWCenter", make<TfrmWCenterEdit>, {}},
        {"frmProcess", "工序资料", "SQLProcess", "JBProcess", make<TfrmProcessEdit>, {}},
        {"frmInOutTypeInFo", "其他收发货类型", "SQLSTInOutType", "JBSTInOutType", make<TfrmInOutTypeEdit>, {}},
        {"frmBalanceType", "结算方式", "SQLBalanceType", "JBAccountDetail", make<TfrmBalanceTypeEdit>, {}},
        {"frmRePayTypeInfo", "结算帐户", "SQLRePayTypeInfo", "JBAccountDetail", make<TfrmRePayEdit>,
         items({"N151", "N152", "-", "N157", "N158", "-", "NReportBankTotal", "NReportBankDetail"})},
        {"frmExpenseInfo", "费用/收入项目资料", "SQLExpense", "JBExpense", make<TfrmExepenseEdit>,
         items({"N148", "N149", "-", "N154", "N155", "-", "N142", "N143", "-", "N4", "N5", "-", "N7", "N8"}),
         "JBExpenseType", "TypeNo", "TypeCode", "TypeName", "费用/收入类别"},
    };
    return table;
}

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

const std::vector<ListSetup>& ListSetups()
{
    return setups();
}

const ListSetup& ListSetupOf(const QString& formName)
{
    for (const ListSetup& setup : setups())
        if (formName == QLatin1String(setup.formName))
            return setup;
    throw std::invalid_argument("no list " + formName.toStdString());
}

TfrmBaseList::TfrmBaseList(const ListSetup& setup, QWidget* parent)
    : TfrmRootBaseInfo(utf8(setup.formName), parent), Setup(setup)
{
    setWindowTitle(utf8(setup.caption));
    DataNo = utf8(setup.dataNo);
    ListCondition = QStringLiteral("1=1");
    MainTable = utf8(setup.mainTable);
    TypeTable = utf8(setup.typeTable);
    TypeIdField = utf8(setup.typeIdField);
    TypeCodeField = utf8(setup.typeCodeField);
    TypeNameField = utf8(setup.typeNameField);
    TypeParentField = TypeTable.isEmpty() ? QString() : QStringLiteral("ParentNo");
    TypeTreeCaption = utf8(setup.typeTreeCaption);
    EditForm = setup.createEditor(this);
}

void TfrmBaseList::FormShow()
{
    TfrmRootBaseInfo::FormShow();
    AddReportItems(*this, Setup.reportItems);
}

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
