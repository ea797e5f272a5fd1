#include "production/materials/MaterialsModule.h"

#include "production/materials/MaterialDocument.h"

#include <mutex>

namespace materials {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] { registerMaterialDocuments(); });
}

} // namespace materials
