/*
 * Registers the bills of materials by handing on to registerBom.
 */
#include "production/bom/BomModule.h"

#include "production/bom/BOM.h"

namespace bom {

void registerModule()
{
    registerBom();
}

} // namespace bom
