#pragma once
// The registries that keep the first registration of a key (the stock book,
// a reservation rule of a kind and a column, a generated document of a
// table, an MRP source of a kind…) call duplicateRegistration() on a second
// one for the same key: the first stands, and a debug build says so, naming
// the registry and the key, rather than ignoring it without a word (a
// module that registers what another already did is a mistake).

#include <QString>

namespace registry {

void duplicateRegistration(const char* registry, const QString& key);

// Whether duplicateRegistration() reports (a warning): on in a debug build,
// off in a release one; a test turns it on.
bool reportsDuplicates();
void setReportsDuplicates(bool on);

} // namespace registry
