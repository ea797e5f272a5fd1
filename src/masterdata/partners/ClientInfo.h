#pragma once
// 客户资料: the list of the clients (JBClient) beside the client categories, with
// the quick search and the client editor.

#include "masterdata/partners/PartnerInfo.h"

namespace partners {

class TfrmClientInfo : public TfrmPartnerInfo {
    Q_OBJECT
public:
    explicit TfrmClientInfo(QWidget* parent = nullptr);
};

} // namespace partners
