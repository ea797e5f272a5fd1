#pragma once
// Registers the rights procedures and the rights editor the operator list opens.
namespace rights {
void registerModule();
}
