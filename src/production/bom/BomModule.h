#pragma once
// The bills of materials' registration: the window TfrmBOM, the finder of
// bills and the procedures P_CheckBom and P_Addtree.

namespace bom {

void registerModule();

} // namespace bom
