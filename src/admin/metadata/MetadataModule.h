#pragma once
// Registers the print-template manager as the print menus' designer.
namespace metadata {
void registerModule();
}
