#pragma once
// The stored procedures of the account database, registered by name in the
// server layer's procedure registry. Call once at start-up (and in tests);
// calling again is harmless.

namespace procs {

void registerAccountProcedures();

} // namespace procs
